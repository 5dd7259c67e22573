#include "crash_reporter/run_time_handlers.h"

#include <windows.h>

namespace crash_reporter {
namespace {

// The C run time of the system (msvcrt.dll from Vista on) checks its own
// arguments and calls the handler registered with it; the module's own
// registration covers the run time linked into this module. Both get the
// handler.
template <typename Handler>
void SetRunTimeHandler(const char* setter_name, Handler (*module_setter)(Handler),
                       Handler handler) {
  module_setter(handler);
  using Setter = Handler(__cdecl*)(Handler);
  HMODULE msvcrt = ::GetModuleHandleW(L"msvcrt.dll");
  if (auto system_setter =
          reinterpret_cast<Setter>(msvcrt ? ::GetProcAddress(msvcrt, setter_name) : nullptr))
    system_setter(handler);
}

}  // namespace

void SetRunTimeInvalidParameterHandler(_invalid_parameter_handler handler) {
  SetRunTimeHandler<_invalid_parameter_handler>("_set_invalid_parameter_handler",
                                                &_set_invalid_parameter_handler, handler);
}

void SetRunTimePureCallHandler(_purecall_handler handler) {
  SetRunTimeHandler<_purecall_handler>("_set_purecall_handler", &_set_purecall_handler, handler);
}

}  // namespace crash_reporter
