// One owner template for every kind of Windows handle. A traits class names
// the handle type, its invalid value and how it is closed (as
// TimerQueueTimerTraits below). Most handles are null when there is none and
// closed by one function of the handle alone, which NullHandleTraits says in
// one line:
//
//   using ScopedRegKey = ScopedGeneric<NullHandleTraits<HKEY, ::RegCloseKey>>;
//
// Letting go of a handle keeps the thread's last error: an owner is often
// reset or destroyed between a failed call and the caller's GetLastError,
// and a close that fails (or succeeds noisily) must not replace the cause.
#ifndef BASE_WIN_SCOPED_HANDLE_H_
#define BASE_WIN_SCOPED_HANDLE_H_

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include <utility>

#if _WIN32_WINNT >= 0x0600
#include "base/win/newer_windows_functions.h"
#endif

namespace base::win {

namespace internal {

template <typename Release>
void ReleaseKeepingLastError(Release release) {
  const DWORD last_error = ::GetLastError();
  release();
  ::SetLastError(last_error);
}

}  // namespace internal

template <typename Traits>
class ScopedGeneric {
 public:
  using Handle = typename Traits::Handle;

  ScopedGeneric() : handle_(Traits::Invalid()) {}
  explicit ScopedGeneric(Handle handle) : handle_(handle) {}
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;
  ScopedGeneric(ScopedGeneric&& other) noexcept : handle_(other.release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~ScopedGeneric() { reset(); }

  bool is_valid() const { return handle_ != Traits::Invalid(); }
  explicit operator bool() const { return is_valid(); }
  Handle get() const { return handle_; }

  void reset(Handle handle = Traits::Invalid()) {
    if (handle_ != Traits::Invalid() && handle_ != handle) {
      internal::ReleaseKeepingLastError([closed = handle_] { Traits::Close(closed); });
    }
    handle_ = handle;
  }
  [[nodiscard]] Handle release() { return std::exchange(handle_, Traits::Invalid()); }
  // For out-parameters: closes what is held and hands out the slot.
  Handle* Receive() {
    reset();
    return &handle_;
  }

 private:
  Handle handle_;
};

// The traits of a handle that is null (or zero) when there is none and that
// |kClose| closes given the handle alone.
template <typename H, auto kClose>
struct NullHandleTraits {
  using Handle = H;
  static Handle Invalid() { return Handle{}; }
  static void Close(Handle handle) { kClose(handle); }
};

// The same for a kernel handle whose invalid value is INVALID_HANDLE_VALUE.
template <auto kClose>
struct InvalidValueHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { kClose(handle); }
};

// Kernel handles whose invalid value is NULL (events, processes, threads,
// mutexes, mappings), and those whose invalid value is INVALID_HANDLE_VALUE
// (files, pipes, mailslots).
using ScopedHandle = ScopedGeneric<NullHandleTraits<HANDLE, ::CloseHandle>>;
using ScopedFileHandle = ScopedGeneric<InvalidValueHandleTraits<::CloseHandle>>;
using ScopedFindHandle = ScopedGeneric<InvalidValueHandleTraits<::FindClose>>;

using ScopedLocalAlloc = ScopedGeneric<NullHandleTraits<HLOCAL, ::LocalFree>>;
using ScopedGlobalMemory = ScopedGeneric<NullHandleTraits<HGLOBAL, ::GlobalFree>>;
using ScopedModule = ScopedGeneric<NullHandleTraits<HMODULE, ::FreeLibrary>>;
using ScopedMappedView = ScopedGeneric<NullHandleTraits<const void*, ::UnmapViewOfFile>>;
using ScopedRegKey = ScopedGeneric<NullHandleTraits<HKEY, ::RegCloseKey>>;
// A registration made with AddVectoredExceptionHandler.
using ScopedVectoredExceptionHandler =
    ScopedGeneric<NullHandleTraits<PVOID, ::RemoveVectoredExceptionHandler>>;

#if _WIN32_WINNT >= 0x0600
// The list itself lives in memory its user provides; this releases what
// InitializeProcThreadAttributeList set up in it. (The bootstrap for older
// Windows, which shares this header, has no such lists.)
using ScopedProcThreadAttributeList =
    ScopedGeneric<NullHandleTraits<LPPROC_THREAD_ATTRIBUTE_LIST, DeleteProcThreadAttributeList>>;
#endif

// A COM string, as given to or received from an automation interface.
using ScopedBstr = ScopedGeneric<NullHandleTraits<BSTR, ::SysFreeString>>;

// What a COM or shell call allocated with CoTaskMemAlloc: text, item id
// lists, arrays of folder ids.
template <typename Pointer>
using CoTaskMemTraits = NullHandleTraits<Pointer, ::CoTaskMemFree>;
using ScopedCoTaskMemString = ScopedGeneric<CoTaskMemTraits<wchar_t*>>;
using ScopedSafeArray = ScopedGeneric<NullHandleTraits<SAFEARRAY*, ::SafeArrayDestroy>>;

// GDI objects that DeleteObject frees: fonts, bitmaps, brushes.
template <typename GdiHandle>
using GdiObjectTraits = NullHandleTraits<GdiHandle, ::DeleteObject>;
using ScopedFont = ScopedGeneric<GdiObjectTraits<HFONT>>;
using ScopedBitmap = ScopedGeneric<GdiObjectTraits<HBITMAP>>;
using ScopedBrush = ScopedGeneric<GdiObjectTraits<HBRUSH>>;

// A memory device context of CreateCompatibleDC.
using ScopedMemoryDc = ScopedGeneric<NullHandleTraits<HDC, ::DeleteDC>>;

// The device context that GetDC lends for a window, or for the screen when
// the window is null. It is not the caller's to delete: ReleaseDC gives it
// back to the window it came from, so the owner keeps that window too.
class ScopedWindowDc {
 public:
  explicit ScopedWindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ScopedWindowDc(const ScopedWindowDc&) = delete;
  ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
  ~ScopedWindowDc() {
    if (dc_) internal::ReleaseKeepingLastError([this] { ::ReleaseDC(window_, dc_); });
  }

  bool is_valid() const { return dc_ != nullptr; }
  explicit operator bool() const { return is_valid(); }
  HDC get() const { return dc_; }

 private:
  const HWND window_;
  const HDC dc_;
};

using ScopedIcon = ScopedGeneric<NullHandleTraits<HICON, ::DestroyIcon>>;
// A window of this thread that nothing else destroys, such as a tooltip.
using ScopedWindow = ScopedGeneric<NullHandleTraits<HWND, ::DestroyWindow>>;
using ScopedWindowsHook = ScopedGeneric<NullHandleTraits<HHOOK, ::UnhookWindowsHookEx>>;

// A timer of the process's default timer queue. Deleting it waits for a
// callback that is running, so what the callback uses may go right after.
struct TimerQueueTimerTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle timer) { ::DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE); }
};
using ScopedTimerQueueTimer = ScopedGeneric<TimerQueueTimerTraits>;

}  // namespace base::win

#endif  // BASE_WIN_SCOPED_HANDLE_H_
