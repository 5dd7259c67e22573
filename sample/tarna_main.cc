// The sample browser: one window that stays until it is closed, or until
// another start with --quit asks every running one to close. Where no window
// can be shown (a machine without a display), it waits just the same behind
// a message-only window, so that it still holds its files while it runs.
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

HWND FindRunningWindow() {
  if (HWND window = ::FindWindowW(kWindowClass, nullptr)) return window;
  return ::FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, nullptr);
}

void CloseRunningWindows() {
  while (HWND window = FindRunningWindow()) {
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
  if (window) {
    ::ShowWindow(window, show);
  } else {
    window = ::CreateWindowW(kWindowClass, L"Tarna", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                             nullptr);
    if (!window) return 1;
  }
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
