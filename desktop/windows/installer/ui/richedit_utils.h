// Rich-edit helpers of the installer's dialogs: localised texts carry links
// as simple HTML anchors (<a href="target">text</a>), shown here as the rich
// edit's hyperlink fields. UI thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_RICHEDIT_UTILS_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_RICHEDIT_UTILS_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include <richedit.h>

namespace installer {

// Registers the common controls and loads the rich-edit library. Failures are
// only logged: creating a dialog that needs them fails later, and its caller
// deals with that.
void InitRichEditControls();

// Shows |text| with each anchor as a clickable, underlined link; the first
// link takes |link_color|. Clicks arrive as EN_LINK when ENM_LINK is in the
// control's event mask.
void SetRichEditTextWithLinks(HWND rich_edit, std::wstring_view text, COLORREF link_color);

// The target of the link that an EN_LINK notification of |rich_edit| is about.
std::wstring GetRichEditLinkTarget(HWND rich_edit, const ENLINK& link);

void SetRichEditTextColor(HWND rich_edit, COLORREF color);
void SetRichEditRangeColor(HWND rich_edit, COLORREF color, LONG start, LONG end);

// Draws the one-line text of |rich_edit| at |points|, or at the largest
// size down to |smallest_points| at which it fits the control's width: a
// translation too long for the line is drawn smaller rather than cut.
void FitRichEditLineToWidth(HWND rich_edit, int points, int smallest_points);

// Text that is only read, never typed: the control shows no caret.
void HideRichEditCaret(HWND rich_edit);

// What a rich edit whose links the keyboard opens sends its parent, as
// WM_COMMAND (its id, kRichEditLinkKeyed), when Enter is pressed on it.
constexpr WORD kRichEditLinkKeyed = BN_CLICKED;

// Read-only text with a link that the keyboard reaches as well as the mouse:
// the control (a tab stop in its template) shows no caret, shows its first
// link selected while it has the focus, and reports Enter there as
// kRichEditLinkKeyed. In place of HideRichEditCaret, before its text is set.
void LetKeyboardOpenLinks(HWND rich_edit);

// The target of the link that Enter opens in a control of
// LetKeyboardOpenLinks; empty when its text has no link.
std::wstring GetRichEditKeyedLinkTarget(HWND rich_edit);

// The anchors of a text, as the control shows them.
struct TextLink {
  size_t start;  // of the link text within the visible text
  size_t end;
  std::wstring target;
};
struct LinkedText {
  std::wstring visible;  // every anchor replaced by its link text
  std::vector<TextLink> links;
};
LinkedText ParseLinks(std::wstring_view text);

// |text| with each anchor written as "$1" target "$2" link text "$3": plain
// text that survives a round trip through RTF, for the markers to be
// replaced by the field's RTF afterwards.
std::wstring MarkLinks(std::wstring_view text);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_RICHEDIT_UTILS_H_
