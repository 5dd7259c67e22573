#include "desktop/windows/installer/ui/window_painting.h"

#include <objidl.h>

#include <gdiplus.h>

#include <cstring>

#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"

namespace installer {

namespace {

constexpr wchar_t kPngResourceType[] = L"PNG";
// The badge's corner lies this far right of and below the image's.
constexpr int kBadgeOffset = 10;
constexpr BLENDFUNCTION kPerPixelAlpha = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

// GDI+ and the library of AlphaBlend are bound on their first call
// (base/win/system_library.h): of the installer's processes only the one
// that shows the window draws its images.
struct GdiplusFunctions {
  decltype(&Gdiplus::GdiplusStartup) startup = nullptr;
  decltype(&Gdiplus::GdiplusShutdown) shutdown = nullptr;
  decltype(&Gdiplus::DllExports::GdipCreateBitmapFromStream) create_bitmap_from_stream = nullptr;
  decltype(&Gdiplus::DllExports::GdipDisposeImage) dispose_image = nullptr;
  decltype(&Gdiplus::DllExports::GdipGetImageWidth) get_image_width = nullptr;
  decltype(&Gdiplus::DllExports::GdipGetImageHeight) get_image_height = nullptr;
  decltype(&Gdiplus::DllExports::GdipBitmapLockBits) bitmap_lock_bits = nullptr;
  decltype(&Gdiplus::DllExports::GdipBitmapUnlockBits) bitmap_unlock_bits = nullptr;
};

template <typename Function>
bool Bind(const char* name, Function* function) {
  *function = base::win::GetSystemFunction<Function>(L"gdiplus.dll", name);
  return *function != nullptr;
}

// Null when the library or one of its functions is missing.
const GdiplusFunctions* BoundGdiplus() {
  static const GdiplusFunctions* const functions = [] {
    static GdiplusFunctions bound;
    const bool complete = Bind("GdiplusStartup", &bound.startup) &&
                          Bind("GdiplusShutdown", &bound.shutdown) &&
                          Bind("GdipCreateBitmapFromStream", &bound.create_bitmap_from_stream) &&
                          Bind("GdipDisposeImage", &bound.dispose_image) &&
                          Bind("GdipGetImageWidth", &bound.get_image_width) &&
                          Bind("GdipGetImageHeight", &bound.get_image_height) &&
                          Bind("GdipBitmapLockBits", &bound.bitmap_lock_bits) &&
                          Bind("GdipBitmapUnlockBits", &bound.bitmap_unlock_bits);
    return complete ? &bound : nullptr;
  }();
  return functions;
}

void AlphaBlendBitmap(HDC target, const RECT& area, HDC source, SIZE size) {
  static const auto alpha_blend =
      base::win::GetSystemFunction<decltype(&::AlphaBlend)>(L"msimg32.dll", "AlphaBlend");
  if (!alpha_blend) return;
  alpha_blend(target, area.left, area.top, area.right - area.left, area.bottom - area.top, source,
              0, 0, size.cx, size.cy, kPerPixelAlpha);
}

// GDI+ is started for one decoding and shut down after it: the window
// decodes its three images once. The other GDI+ calls come only while it is
// started.
class ScopedGdiplus {
 public:
  ScopedGdiplus() {
    Gdiplus::GdiplusStartupInput input;
    started_ = BoundGdiplus() && BoundGdiplus()->startup(&token_, &input, nullptr) == Gdiplus::Ok;
  }
  ScopedGdiplus(const ScopedGdiplus&) = delete;
  ScopedGdiplus& operator=(const ScopedGdiplus&) = delete;
  ~ScopedGdiplus() {
    if (started_) BoundGdiplus()->shutdown(token_);
  }
  bool started() const { return started_; }

 private:
  ULONG_PTR token_ = 0;
  bool started_ = false;
};

struct GdiplusImageTraits {
  using Handle = Gdiplus::GpBitmap*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle image) { BoundGdiplus()->dispose_image(image); }
};
using ScopedGdiplusBitmap = base::win::ScopedGeneric<GdiplusImageTraits>;

struct StreamTraits {
  using Handle = IStream*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle stream) { stream->Release(); }
};
using ScopedStream = base::win::ScopedGeneric<StreamTraits>;

// The resource's bytes in a stream of their own, which frees its memory.
ScopedStream StreamOfResource(int id) {
  HMODULE host = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(host, MAKEINTRESOURCEW(id), kPngResourceType);
  if (!resource) return {};
  HGLOBAL loaded = LoadResource(host, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(host, resource);
  if (!bytes || !size) return {};
  base::win::ScopedGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!memory) return {};
  void* copy = GlobalLock(memory.get());
  if (!copy) return {};
  std::memcpy(copy, bytes, size);
  GlobalUnlock(memory.get());
  ScopedStream stream;
  if (FAILED(CreateStreamOnHGlobal(memory.get(), TRUE, stream.Receive()))) return {};
  // The stream owns the block now.
  (void)memory.release();
  return stream;
}

// A top-down 32-bit bitmap of the image's pixels, premultiplied as
// AlphaBlend wants them.
base::win::ScopedBitmap ToPremultipliedBitmap(Gdiplus::GpBitmap* image) {
  UINT width = 0;
  UINT height = 0;
  if (BoundGdiplus()->get_image_width(image, &width) != Gdiplus::Ok ||
      BoundGdiplus()->get_image_height(image, &height) != Gdiplus::Ok || !width || !height)
    return {};
  Gdiplus::Rect area(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData pixels = {};
  if (BoundGdiplus()->bitmap_lock_bits(image, &area, Gdiplus::ImageLockModeRead,
                                       PixelFormat32bppPARGB, &pixels) != Gdiplus::Ok)
    return {};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  base::win::ScopedBitmap bitmap(
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (bitmap) {
    const size_t row = width * 4;
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(static_cast<char*>(bits) + y * row,
                  static_cast<const char*>(pixels.Scan0) + y * pixels.Stride, row);
    }
  }
  BoundGdiplus()->bitmap_unlock_bits(image, &pixels);
  return bitmap;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info = {};
  GetObjectW(bitmap, sizeof(info), &info);
  return {info.bmWidth, std::abs(info.bmHeight)};
}

void BlendBitmap(HDC dc, HBITMAP bitmap, const RECT& target) {
  base::win::ScopedMemoryDc source(CreateCompatibleDC(dc));
  if (!source) return;
  const SIZE size = BitmapSize(bitmap);
  HGDIOBJ previous = SelectObject(source.get(), bitmap);
  AlphaBlendBitmap(dc, target, source.get(), size);
  SelectObject(source.get(), previous);
}

}  // namespace

base::win::ScopedBitmap LoadPngBitmap(int id) {
  ScopedStream stream = StreamOfResource(id);
  if (!stream) {
    VLOG(1) << "No image " << id;
    return {};
  }
  ScopedGdiplus gdiplus;
  if (!gdiplus.started()) return {};
  ScopedGdiplusBitmap image;
  if (BoundGdiplus()->create_bitmap_from_stream(stream.get(), image.Receive()) != Gdiplus::Ok) {
    LOG(WARNING) << "Image " << id << " cannot be decoded";
    return {};
  }
  return ToPremultipliedBitmap(image.get());
}

void PaintCenterImage(HWND control, HDC dc, HBITMAP image, HBITMAP badge) {
  if (!image) return;
  RECT client;
  GetClientRect(control, &client);
  const SIZE size = BitmapSize(image);
  const LONG left = (client.right - size.cx) / 2;
  const LONG top = (client.bottom - size.cy) / 2;
  const RECT image_area = {left, top, left + size.cx, top + size.cy};
  BlendBitmap(dc, image, image_area);
  if (!badge) return;
  const SIZE badge_size = BitmapSize(badge);
  const LONG right = image_area.right + kBadgeOffset;
  const LONG bottom = image_area.bottom + kBadgeOffset;
  BlendBitmap(dc, badge, {right - badge_size.cx, bottom - badge_size.cy, right, bottom});
}

base::win::ScopedBitmap ComposeBackground(HWND window, HBITMAP background) {
  RECT client;
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return {};
  base::win::ScopedBitmap composed;
  base::win::ScopedMemoryDc dc;
  {
    base::win::ScopedWindowDc window_dc(window);
    composed.reset(CreateCompatibleBitmap(window_dc.get(), client.right, client.bottom));
    dc.reset(CreateCompatibleDC(window_dc.get()));
  }
  if (!composed || !dc) return {};
  HGDIOBJ previous = SelectObject(dc.get(), composed.get());
  FillRect(dc.get(), &client, GetSysColorBrush(COLOR_BTNFACE));
  if (background) BlendBitmap(dc.get(), background, client);
  SelectObject(dc.get(), previous);
  return composed;
}

base::win::ScopedBrush CutBackgroundBrush(HWND window, HBITMAP composed, HWND control) {
  RECT area;
  GetWindowRect(control, &area);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (!composed || width <= 0 || height <= 0) return {};
  base::win::ScopedBitmap piece;
  base::win::ScopedMemoryDc source;
  base::win::ScopedMemoryDc target;
  {
    base::win::ScopedWindowDc window_dc(window);
    piece.reset(CreateCompatibleBitmap(window_dc.get(), width, height));
    source.reset(CreateCompatibleDC(window_dc.get()));
    target.reset(CreateCompatibleDC(window_dc.get()));
  }
  if (!piece || !source || !target) return {};
  HGDIOBJ previous_source = SelectObject(source.get(), composed);
  HGDIOBJ previous_target = SelectObject(target.get(), piece.get());
  BitBlt(target.get(), 0, 0, width, height, source.get(), area.left, area.top, SRCCOPY);
  SelectObject(source.get(), previous_source);
  SelectObject(target.get(), previous_target);
  // The brush keeps its own copy of the pattern.
  return base::win::ScopedBrush(CreatePatternBrush(piece.get()));
}

COLORREF BackgroundColorUnder(HWND window, HBITMAP composed, HWND control) {
  if (!composed) return GetSysColor(COLOR_BTNFACE);
  RECT area;
  GetWindowRect(control, &area);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
  base::win::ScopedMemoryDc dc(CreateCompatibleDC(nullptr));
  if (!dc) return GetSysColor(COLOR_BTNFACE);
  HGDIOBJ previous = SelectObject(dc.get(), composed);
  const COLORREF color =
      GetPixel(dc.get(), (area.left + area.right) / 2, (area.top + area.bottom) / 2);
  SelectObject(dc.get(), previous);
  return color == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : color;
}

void PaintBackground(HDC dc, HBITMAP composed) {
  base::win::ScopedMemoryDc source(CreateCompatibleDC(dc));
  if (!source) return;
  const SIZE size = BitmapSize(composed);
  HGDIOBJ previous = SelectObject(source.get(), composed);
  BitBlt(dc, 0, 0, size.cx, size.cy, source.get(), 0, 0, SRCCOPY);
  SelectObject(source.get(), previous);
}

}  // namespace installer
