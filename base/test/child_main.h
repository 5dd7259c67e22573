// Lets the unit-test program stand in for a second process. A test starts
// this same executable with kChildMainVariable naming a function registered
// with CHILD_MAIN, and the program runs that function instead of the tests,
// ending with its result. The variable, not a switch, selects the child,
// because some children are started by product code under a name and with
// arguments of its own.
#ifndef BASE_TEST_CHILD_MAIN_H_
#define BASE_TEST_CHILD_MAIN_H_

#include <optional>

namespace base::test {

inline constexpr char kChildMainVariable[] = "UNITTEST_CHILD_MAIN";

using ChildMain = int (*)();

// Called at static initialisation by CHILD_MAIN; a name given twice stops
// the program.
bool RegisterChildMain(const char* name, ChildMain main);

// The exit code of the child main that the environment names, or nullopt
// when it names none. A name that is not registered ends with 1.
std::optional<int> RunChildMainIfAsked();

// Processes started while this lives run the child main |name|.
class ScopedChildMain {
 public:
  explicit ScopedChildMain(const char* name);
  ScopedChildMain(const ScopedChildMain&) = delete;
  ScopedChildMain& operator=(const ScopedChildMain&) = delete;
  ~ScopedChildMain();
};

}  // namespace base::test

// Defines the child main |name|; its body returns the process's exit code.
#define CHILD_MAIN(name)                                         \
  static int name##ChildMain();                                  \
  [[maybe_unused]] static const bool name##ChildMainRegistered = \
      ::base::test::RegisterChildMain(#name, &name##ChildMain);  \
  static int name##ChildMain()

#endif  // BASE_TEST_CHILD_MAIN_H_
