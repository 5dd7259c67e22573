// A dump of this process at a point where code found it cannot go on, with
// no exception raised: whoever reports crashes installs the function that
// writes it. Any thread.
#ifndef BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_
#define BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_

namespace base::debug {

using DumpWithoutCrashingFunction = void (*)();

// Null removes the function.
void SetDumpWithoutCrashingFunction(DumpWithoutCrashingFunction function);

// Calls the installed function, if any; false when there is none. What the
// function does after the dump (the installer's ends the process) is its
// own affair.
bool DumpWithoutCrashing();

}  // namespace base::debug

#endif  // BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_
