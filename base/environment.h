// The environment variables of this process, with names and values as UTF-8.
// An interface, so that code which reads variables can be given others in a
// test. Any thread, though setting a variable races with readers as in Win32.
#ifndef BASE_ENVIRONMENT_H_
#define BASE_ENVIRONMENT_H_

#include <memory>
#include <string>
#include <string_view>

namespace base {

class Environment {
 public:
  virtual ~Environment() = default;

  // The process's own environment.
  static std::unique_ptr<Environment> Create();

  // False when |name| is not set; an empty value is a set variable.
  virtual bool GetVar(std::string_view name, std::string* value) = 0;
  virtual bool SetVar(std::string_view name, std::string_view value) = 0;
  virtual bool UnSetVar(std::string_view name) = 0;
};

}  // namespace base

#endif  // BASE_ENVIRONMENT_H_
