#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) int RunInstaller() {
  std::printf("%s", "51.0.2830.34");
  return 0;
}

extern "C" __declspec(dllexport) void* GetHandleVerifier() { return nullptr; }
