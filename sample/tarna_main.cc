// The sample browser: one window that stays until it is closed, or until
// another start with --quit asks every running one to close.
#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kWindowClass[] = L"TarnaSampleBrowser";
constexpr wchar_t kQuitSwitch[] = L"--quit";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void CloseRunningWindows() {
  while (HWND window = ::FindWindowW(kWindowClass, nullptr)) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    if (::IsWindow(window)) break;
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show) {
  if (std::wcsstr(command_line, kQuitSwitch)) {
    CloseRunningWindows();
    return 0;
  }
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowClass;
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  if (!::RegisterClassW(&window_class)) return 1;
  HWND window = ::CreateWindowW(kWindowClass, L"Tarna", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ::ShowWindow(window, show);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
