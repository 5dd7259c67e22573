// The installer window's painting: its images decoded from the host's PNG
// resources, the centre image drawn into its control, and the background
// composed once per size into an off-screen bitmap that erasing only copies.
// UI thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_WINDOW_PAINTING_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_WINDOW_PAINTING_H_

#include <windows.h>

#include "base/win/scoped_handle.h"

namespace installer {

// The host's resource |id| of type "PNG" as a 32-bit bitmap with
// premultiplied alpha; none when the resource is missing or undecodable.
base::win::ScopedBitmap LoadPngBitmap(int id);

// Draws |image| centred in |control|'s client area and, when |badge| is
// given, the badge with its bottom-right corner just beyond the image's.
void PaintCenterImage(HWND control, HDC dc, HBITMAP image, HBITMAP badge);

// A bitmap of |window|'s client size: the face colour with |background|
// (may be null) blended over it, stretched to fill.
base::win::ScopedBitmap ComposeBackground(HWND window, HBITMAP background);

// The part of |composed| (|window|'s background) that lies under |control|,
// as a brush the control can paint its background with.
base::win::ScopedBrush CutBackgroundBrush(HWND window, HBITMAP composed, HWND control);

// The colour of |composed| (|window|'s background) at the centre of
// |control|; the face colour without a composed background.
COLORREF BackgroundColorUnder(HWND window, HBITMAP composed, HWND control);

// Copies |composed| to |dc|, the client area of its window.
void PaintBackground(HDC dc, HBITMAP composed);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_WINDOW_PAINTING_H_
