// One owner template for every kind of Windows handle. A traits class names
// the handle type, its invalid value and how it is closed:
//
//   struct RegKeyTraits {
//     using Handle = HKEY;
//     static Handle Invalid() { return nullptr; }
//     static void Close(Handle h) { RegCloseKey(h); }
//   };
//   using ScopedRegKey = base::win::ScopedGeneric<RegKeyTraits>;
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

// Kernel handles whose invalid value is NULL (events, processes, threads,
// mutexes, mappings).
struct HandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle handle) { ::CloseHandle(handle); }
};
using ScopedHandle = ScopedGeneric<HandleTraits>;

// Kernel handles whose invalid value is INVALID_HANDLE_VALUE (files, pipes,
// mailslots).
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { ::CloseHandle(handle); }
};
using ScopedFileHandle = ScopedGeneric<FileHandleTraits>;

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { ::FindClose(handle); }
};
using ScopedFindHandle = ScopedGeneric<FindHandleTraits>;

struct LocalAllocTraits {
  using Handle = HLOCAL;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle handle) { ::LocalFree(handle); }
};
using ScopedLocalAlloc = ScopedGeneric<LocalAllocTraits>;

struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle handle) { ::FreeLibrary(handle); }
};
using ScopedModule = ScopedGeneric<ModuleTraits>;

struct MappedViewTraits {
  using Handle = const void*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle view) { ::UnmapViewOfFile(view); }
};
using ScopedMappedView = ScopedGeneric<MappedViewTraits>;

// A registration made with AddVectoredExceptionHandler.
struct VectoredExceptionHandlerTraits {
  using Handle = PVOID;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle handler) { ::RemoveVectoredExceptionHandler(handler); }
};
using ScopedVectoredExceptionHandler = ScopedGeneric<VectoredExceptionHandlerTraits>;

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle key) { ::RegCloseKey(key); }
};
using ScopedRegKey = ScopedGeneric<RegKeyTraits>;

#if _WIN32_WINNT >= 0x0600
// The list itself lives in memory its user provides; this releases what
// InitializeProcThreadAttributeList set up in it. (The bootstrap for older
// Windows, which shares this header, has no such lists.)
struct ProcThreadAttributeListTraits {
  using Handle = LPPROC_THREAD_ATTRIBUTE_LIST;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle list) { ::DeleteProcThreadAttributeList(list); }
};
using ScopedProcThreadAttributeList = ScopedGeneric<ProcThreadAttributeListTraits>;
#endif

// A COM string, as given to or received from an automation interface.
struct BstrTraits {
  using Handle = BSTR;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle text) { ::SysFreeString(text); }
};
using ScopedBstr = ScopedGeneric<BstrTraits>;

// What a COM or shell call allocated with CoTaskMemAlloc: text, item id
// lists, arrays of folder ids.
template <typename Pointer>
struct CoTaskMemTraits {
  using Handle = Pointer;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle memory) { ::CoTaskMemFree(memory); }
};
using ScopedCoTaskMemString = ScopedGeneric<CoTaskMemTraits<wchar_t*>>;

struct SafeArrayTraits {
  using Handle = SAFEARRAY*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle array) { ::SafeArrayDestroy(array); }
};
using ScopedSafeArray = ScopedGeneric<SafeArrayTraits>;

// GDI objects that DeleteObject frees: fonts, bitmaps, brushes.
template <typename GdiHandle>
struct GdiObjectTraits {
  using Handle = GdiHandle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle object) { ::DeleteObject(object); }
};
using ScopedFont = ScopedGeneric<GdiObjectTraits<HFONT>>;
using ScopedBitmap = ScopedGeneric<GdiObjectTraits<HBITMAP>>;
using ScopedBrush = ScopedGeneric<GdiObjectTraits<HBRUSH>>;

// A memory device context of CreateCompatibleDC.
struct MemoryDcTraits {
  using Handle = HDC;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle dc) { ::DeleteDC(dc); }
};
using ScopedMemoryDc = ScopedGeneric<MemoryDcTraits>;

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

struct IconTraits {
  using Handle = HICON;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle icon) { ::DestroyIcon(icon); }
};
using ScopedIcon = ScopedGeneric<IconTraits>;

// A window of this thread that nothing else destroys, such as a tooltip.
struct WindowTraits {
  using Handle = HWND;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle window) { ::DestroyWindow(window); }
};
using ScopedWindow = ScopedGeneric<WindowTraits>;

struct WindowsHookTraits {
  using Handle = HHOOK;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle hook) { ::UnhookWindowsHookEx(hook); }
};
using ScopedWindowsHook = ScopedGeneric<WindowsHookTraits>;

// A timer of the process's default timer queue. Deleting it waits for a
// callback that is running, so what the callback uses may go right after.
struct TimerQueueTimerTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle timer) { ::DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE); }
};
using ScopedTimerQueueTimer = ScopedGeneric<TimerQueueTimerTraits>;

// A global memory block of GlobalAlloc.
struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle memory) { ::GlobalFree(memory); }
};
using ScopedGlobalMemory = ScopedGeneric<GlobalMemoryTraits>;

}  // namespace base::win

#endif  // BASE_WIN_SCOPED_HANDLE_H_
