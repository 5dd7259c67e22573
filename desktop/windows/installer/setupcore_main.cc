// The exports of setupcore.dll, and the processor check that must come before
// any of its code runs. This file is compiled without SSE so that the check
// itself runs on any x86 processor.
#include <windows.h>

#include "desktop/windows/installer/run_installer.h"

namespace {

constexpr wchar_t kSse2Required[] =
    L"This program requires a computer that supports SSE2 instructions.";
constexpr wchar_t kSse2Caption[] = L"Error";
constexpr UINT kSse2ExitCode = 1;

// The earliest user initialiser: the rest of the library is built for SSE2.
__attribute__((constructor(101))) void RequireSse2() {
  if (IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) return;
  MessageBoxW(nullptr, kSse2Required, kSse2Caption, MB_OK | MB_ICONERROR);
  ExitProcess(kSse2ExitCode);
}

}  // namespace

extern "C" __declspec(dllexport) int RunInstaller() { return installer::RunInstallerMain(); }

// The handle verifier of the host, when the host has one: handles opened by
// the library are then checked against the same table. This library keeps no
// table of its own, so without a host verifier there is none.
extern "C" __declspec(dllexport) void* GetHandleVerifier() {
  using GetHandleVerifierFn = void* (*)();
  HMODULE host = GetModuleHandleW(nullptr);
  auto host_verifier = reinterpret_cast<GetHandleVerifierFn>(
      reinterpret_cast<void*>(GetProcAddress(host, "GetHandleVerifier")));
  return host_verifier ? host_verifier() : nullptr;
}
