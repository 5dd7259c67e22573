// Registers handlers for the C run time's own failures (an invalid
// argument to one of its functions, a pure virtual call) with every run
// time that may report them in this process. Call on the thread that sets
// up crash handling, before any crash.
#ifndef CRASH_REPORTER_RUN_TIME_HANDLERS_H_
#define CRASH_REPORTER_RUN_TIME_HANDLERS_H_

#include <stdlib.h>

namespace crash_reporter {

void SetRunTimeInvalidParameterHandler(_invalid_parameter_handler handler);
void SetRunTimePureCallHandler(_purecall_handler handler);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_RUN_TIME_HANDLERS_H_
