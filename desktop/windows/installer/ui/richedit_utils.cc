#include "desktop/windows/installer/ui/richedit_utils.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <memory>

#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/ui/common_controls.h"

namespace installer {

namespace {

// Every class of the common controls that the installer's dialogs use.
constexpr DWORD kCommonControlClasses = 0xC2FF;
constexpr wchar_t kRichEditLibrary[] = L"Msftedit.dll";

constexpr UINT_PTR kCaretHidingSubclassId = 1;
constexpr UINT_PTR kLinkTargetsSubclassId = 2;
constexpr UINT_PTR kKeyboardLinkSubclassId = 3;

// What replaces the markers of MarkLinks in the control's RTF: a field whose
// instruction is HYPERLINK with the quoted target and whose shown result is
// the underlined link text.
constexpr char kLinkStartRtf[] = "{\\field{\\*\\fldinst{HYPERLINK \"";
constexpr char kLinkTextRtf[] = "\"}}{\\fldrslt{\\ul ";
constexpr char kLinkEndRtf[] = "}}}";
// Some versions show a field instruction that starts a paragraph as text;
// a line break before it keeps it hidden.
constexpr char kLineBreakRtf[] = "\\line";

constexpr std::wstring_view kAnchorOpen = L"<a ";
constexpr std::wstring_view kAnchorClose = L"</a>";
constexpr std::wstring_view kHref = L"href=\"";

// One piece of a text with anchors: plain text, or an anchor's target and
// its link text.
struct Segment {
  bool is_link;
  std::wstring_view text;
  std::wstring_view target;
};

// An anchor counts only when it is complete ("<a ...>text</a>"); an opening
// without its end is plain text, so that the markers always come in threes.
std::vector<Segment> SplitAnchors(std::wstring_view text) {
  std::vector<Segment> segments;
  size_t plain_start = 0;
  size_t search = 0;
  while ((search = text.find(kAnchorOpen, search)) != std::wstring_view::npos) {
    const size_t tag_end = text.find(L'>', search + kAnchorOpen.size());
    const size_t close = tag_end == std::wstring_view::npos ? std::wstring_view::npos
                                                            : text.find(kAnchorClose, tag_end + 1);
    if (close == std::wstring_view::npos) {
      search += kAnchorOpen.size();
      continue;
    }
    std::wstring_view tag = text.substr(search, tag_end - search);
    std::wstring_view target;
    if (size_t href = tag.find(kHref); href != std::wstring_view::npos) {
      const size_t value = href + kHref.size();
      const size_t quote = tag.find(L'"', value);
      if (quote != std::wstring_view::npos) target = tag.substr(value, quote - value);
    }
    if (search > plain_start)
      segments.push_back({false, text.substr(plain_start, search - plain_start), {}});
    segments.push_back({true, text.substr(tag_end + 1, close - tag_end - 1), target});
    plain_start = search = close + kAnchorClose.size();
  }
  if (plain_start < text.size()) segments.push_back({false, text.substr(plain_start), {}});
  return segments;
}

DWORD CALLBACK AppendToString(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(buffer), size);
  *written = size;
  return 0;
}

struct StringReader {
  const std::string& data;
  size_t offset = 0;
};

DWORD CALLBACK ReadFromString(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
  auto* reader = reinterpret_cast<StringReader*>(cookie);
  const size_t count = std::min<size_t>(size, reader->data.size() - reader->offset);
  std::copy_n(reader->data.data() + reader->offset, count, buffer);
  reader->offset += count;
  *read = static_cast<LONG>(count);
  return 0;
}

std::string StreamOutRtf(HWND rich_edit) {
  std::string rtf;
  EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&rtf), 0, &AppendToString};
  SendMessageW(rich_edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  return rtf;
}

void StreamInRtf(HWND rich_edit, const std::string& rtf) {
  StringReader reader{rtf};
  EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&reader), 0, &ReadFromString};
  SendMessageW(rich_edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

std::string ReplaceLinkMarkers(std::string rtf, std::string_view link_start) {
  base::ReplaceSubstrings(&rtf, "$1", link_start);
  base::ReplaceSubstrings(&rtf, "$2", kLinkTextRtf);
  base::ReplaceSubstrings(&rtf, "$3", kLinkEndRtf);
  return rtf;
}

std::wstring GetLine(HWND rich_edit, int line) {
  const LRESULT first = SendMessageW(rich_edit, EM_LINEINDEX, line, 0);
  const LRESULT length = SendMessageW(rich_edit, EM_LINELENGTH, first, 0);
  // EM_GETLINE takes the buffer's size in its first word, and at least one.
  std::wstring text(std::max<LRESULT>(length, 1) + 1, L'\0');
  *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(text.size());
  const LRESULT copied =
      SendMessageW(rich_edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::max<LRESULT>(copied, 0));
  return text;
}

std::wstring GetText(HWND rich_edit) {
  std::wstring text(GetWindowTextLengthW(rich_edit) + 1, L'\0');
  text.resize(GetWindowTextW(rich_edit, text.data(), static_cast<int>(text.size())));
  return text;
}

std::wstring GetTextRange(HWND rich_edit, CHARRANGE range) {
  if (range.cpMax <= range.cpMin) return {};
  std::wstring text(range.cpMax - range.cpMin + 1, L'\0');
  TEXTRANGEW request = {range, text.data()};
  text.resize(SendMessageW(rich_edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request)));
  return text;
}

// Whether the control shows every link text, in order.
bool ShowsLinkTexts(HWND rich_edit, const LinkedText& linked) {
  const std::wstring shown = GetText(rich_edit);
  size_t position = 0;
  for (const TextLink& link : linked.links) {
    std::wstring_view text =
        std::wstring_view(linked.visible).substr(link.start, link.end - link.start);
    position = shown.find(text, position);
    if (position == std::wstring::npos) return false;
    position += text.size();
  }
  return true;
}

// Gives the characters from |start| to |end| what |format| sets (its mask
// says which); the selection stays on them.
void FormatRange(HWND rich_edit, LONG start, LONG end, CHARFORMAT2W format) {
  CHARRANGE range = {start, end};
  SendMessageW(rich_edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  format.cbSize = sizeof(format);
  SendMessageW(rich_edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void SetRangeEffects(HWND rich_edit, LONG start, LONG end, DWORD effects) {
  CHARFORMAT2W format = {};
  format.dwMask = effects;
  format.dwEffects = effects;
  FormatRange(rich_edit, start, end, format);
}

// The targets of links that are marked as link text rather than fields,
// kept with the control and freed with it.
using LinkTargets = std::vector<TextLink>;

LRESULT CALLBACK LinkTargetsProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                 UINT_PTR id, DWORD_PTR data) {
  if (message == WM_NCDESTROY) {
    common_controls::RemoveWindowSubclass(window, &LinkTargetsProc, id);
    delete reinterpret_cast<LinkTargets*>(data);
  }
  return common_controls::DefSubclassProc(window, message, wparam, lparam);
}

// What a subclass of the control keeps with it; null when the control has
// no such subclass.
template <typename Data>
Data* GetSubclassData(HWND rich_edit, SUBCLASSPROC procedure, UINT_PTR id) {
  DWORD_PTR data = 0;
  if (!common_controls::GetWindowSubclass(rich_edit, procedure, id, &data)) return nullptr;
  return reinterpret_cast<Data*>(data);
}

LinkTargets* GetLinkTargets(HWND rich_edit) {
  return GetSubclassData<LinkTargets>(rich_edit, &LinkTargetsProc, kLinkTargetsSubclassId);
}

void RememberLinkTargets(HWND rich_edit, LinkTargets targets) {
  if (LinkTargets* kept = GetLinkTargets(rich_edit)) {
    *kept = std::move(targets);
    return;
  }
  auto kept = std::make_unique<LinkTargets>(std::move(targets));
  if (common_controls::SetWindowSubclass(rich_edit, &LinkTargetsProc, kLinkTargetsSubclassId,
                                         reinterpret_cast<DWORD_PTR>(kept.get())))
    kept.release();
}

// A control that drops hyperlink fields altogether still gets the link: its
// text marked as the control's own link text, which reports clicks the same
// way, underlined as a field's result is.
void ShowLinksAsLinkText(HWND rich_edit, const LinkedText& linked, COLORREF link_color) {
  SetWindowTextW(rich_edit, linked.visible.c_str());
  for (const TextLink& link : linked.links) {
    SetRangeEffects(rich_edit, static_cast<LONG>(link.start), static_cast<LONG>(link.end),
                    CFE_LINK | CFE_UNDERLINE);
  }
  if (!linked.links.empty()) {
    SetRichEditRangeColor(rich_edit, link_color, static_cast<LONG>(linked.links[0].start),
                          static_cast<LONG>(linked.links[0].end));
  }
  RememberLinkTargets(rich_edit, linked.links);
}

LRESULT CALLBACK CaretHidingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                 UINT_PTR id, DWORD_PTR) {
  if (message == WM_SETFOCUS) {
    HideCaret(window);
    return 1;
  }
  if (message == WM_NCDESTROY) common_controls::RemoveWindowSubclass(window, &CaretHidingProc, id);
  return common_controls::DefSubclassProc(window, message, wparam, lparam);
}

// The first link of a control that the keyboard opens: what its text shows
// and where it leads. Kept with the control and freed with it.
struct KeyedLink {
  std::wstring text;
  std::wstring target;
  COLORREF color = 0;
};

// Where the control shows the link's text: a field's hidden instruction
// comes before it, so it is found rather than counted.
bool FindKeyedLink(HWND rich_edit, const KeyedLink& link, CHARRANGE* range) {
  if (link.text.empty()) return false;
  FINDTEXTEXW find = {{0, -1}, link.text.c_str(), {}};
  if (SendMessageW(rich_edit, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE,
                   reinterpret_cast<LPARAM>(&find)) < 0)
    return false;
  *range = find.chrgText;
  return true;
}

// The link drawn as selected text while the focus is on it, and drawn again
// as a link when the focus leaves. A read-only control shows no selection of
// its own everywhere, so the link's colours change instead.
void MarkKeyedLinkFocused(HWND rich_edit, const KeyedLink& link, bool focused) {
  CHARRANGE range;
  if (!FindKeyedLink(rich_edit, link, &range)) return;
  CHARFORMAT2W format = {};
  format.dwMask = CFM_COLOR | CFM_BACKCOLOR;
  format.crTextColor = focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : link.color;
  format.crBackColor = GetSysColor(COLOR_HIGHLIGHT);
  format.dwEffects = focused ? 0 : CFE_AUTOBACKCOLOR;
  FormatRange(rich_edit, range.cpMin, range.cpMax, format);
  CHARRANGE caret = {range.cpMin, range.cpMin};
  SendMessageW(rich_edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  HideCaret(rich_edit);
}

bool IsEnter(const MSG* message) {
  return message && message->message == WM_KEYDOWN && message->wParam == VK_RETURN;
}

LRESULT CALLBACK KeyboardLinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR id, DWORD_PTR data) {
  auto* link = reinterpret_cast<KeyedLink*>(data);
  switch (message) {
    case WM_GETDLGCODE:
      // Enter is the link's; Tab and the rest are the dialog's, and nothing
      // selects the whole text when the focus arrives.
      return IsEnter(reinterpret_cast<const MSG*>(lparam)) ? DLGC_WANTMESSAGE : 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const LRESULT result = common_controls::DefSubclassProc(window, message, wparam, lparam);
      MarkKeyedLinkFocused(window, *link, message == WM_SETFOCUS);
      return result;
    }
    case WM_KEYDOWN:
      if (wparam != VK_RETURN) break;
      SendMessageW(GetParent(window), WM_COMMAND,
                   MAKEWPARAM(GetDlgCtrlID(window), kRichEditLinkKeyed),
                   reinterpret_cast<LPARAM>(window));
      return 0;
    case WM_CHAR:
      if (wparam == L'\r') return 0;
      break;
    case WM_NCDESTROY:
      common_controls::RemoveWindowSubclass(window, &KeyboardLinkProc, id);
      delete link;
      break;
  }
  return common_controls::DefSubclassProc(window, message, wparam, lparam);
}

KeyedLink* GetKeyedLink(HWND rich_edit) {
  return GetSubclassData<KeyedLink>(rich_edit, &KeyboardLinkProc, kKeyboardLinkSubclassId);
}

}  // namespace

void InitRichEditControls() {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), kCommonControlClasses};
  if (!common_controls::InitCommonControlsEx(&controls))
    PLOG(ERROR) << "InitCommonControlsEx failed.";
  // Loaded on every call and never freed: the controls need it for as long
  // as the process shows any.
  if (!LoadLibraryW(kRichEditLibrary)) PLOG(ERROR) << "Loading library Msftedit.dll failed.";
}

LinkedText ParseLinks(std::wstring_view text) {
  LinkedText linked;
  for (const Segment& segment : SplitAnchors(text)) {
    if (segment.is_link) {
      const size_t start = linked.visible.size();
      linked.links.push_back({start, start + segment.text.size(), std::wstring(segment.target)});
    }
    linked.visible.append(segment.text);
  }
  return linked;
}

std::wstring MarkLinks(std::wstring_view text) {
  std::wstring marked;
  for (const Segment& segment : SplitAnchors(text)) {
    if (segment.is_link) {
      marked.append(L"$1").append(segment.target).append(L"$2");
      marked.append(segment.text).append(L"$3");
    } else {
      marked.append(segment.text);
    }
  }
  return marked;
}

void SetRichEditTextWithLinks(HWND rich_edit, std::wstring_view text, COLORREF link_color) {
  const std::wstring marked = MarkLinks(text);
  SetWindowTextW(rich_edit, marked.c_str());
  const size_t first_start = marked.find(L"$1");
  if (first_start != std::wstring::npos) {
    const size_t first_end = marked.find(L"$3", first_start) + 2;
    SetRichEditRangeColor(rich_edit, link_color, static_cast<LONG>(first_start),
                          static_cast<LONG>(first_end));
  }
  const std::string rtf = StreamOutRtf(rich_edit);
  StreamInRtf(rich_edit, ReplaceLinkMarkers(rtf, kLinkStartRtf));
  if (base::EndsWith(GetLine(rich_edit, 0), L"HYPERLINK ")) {
    StreamInRtf(rich_edit, ReplaceLinkMarkers(rtf, std::string(kLineBreakRtf) + kLinkStartRtf));
  }
  const LinkedText linked = ParseLinks(text);
  if (!ShowsLinkTexts(rich_edit, linked)) ShowLinksAsLinkText(rich_edit, linked, link_color);
  if (KeyedLink* keyed = GetKeyedLink(rich_edit)) {
    *keyed = {.color = link_color};
    if (!linked.links.empty()) {
      const TextLink& first = linked.links.front();
      keyed->text = linked.visible.substr(first.start, first.end - first.start);
      keyed->target = first.target;
    }
    // Where the focus is already, the new link is the one that has it.
    if (GetFocus() == rich_edit) MarkKeyedLinkFocused(rich_edit, *keyed, true);
  }
}

std::wstring GetRichEditLinkTarget(HWND rich_edit, const ENLINK& link) {
  if (const LinkTargets* targets = GetLinkTargets(rich_edit)) {
    for (const TextLink& target : *targets) {
      if (link.chrg.cpMin >= static_cast<LONG>(target.start) &&
          link.chrg.cpMin < static_cast<LONG>(target.end))
        return target.target;
    }
  }
  // A field reports its instruction's range, or its target alone.
  std::wstring text = GetTextRange(rich_edit, link.chrg);
  constexpr std::wstring_view kInstruction = L"HYPERLINK \"";
  if (size_t start = text.find(kInstruction); start != std::wstring::npos) {
    start += kInstruction.size();
    return text.substr(start, text.find(L'"', start) - start);
  }
  return text;
}

void SetRichEditTextColor(HWND rich_edit, COLORREF color) {
  SetRichEditRangeColor(rich_edit, color, 0, -1);
}

void SetRichEditRangeColor(HWND rich_edit, COLORREF color, LONG start, LONG end) {
  CHARFORMAT2W format = {};
  format.dwMask = CFM_COLOR;
  format.crTextColor = color;
  FormatRange(rich_edit, start, end, format);
}

void FitRichEditLineToWidth(HWND rich_edit, int points, int smallest_points) {
  constexpr LONG kTwipsPerPoint = 20;
  RECT client = {};
  GetClientRect(rich_edit, &client);
  const LRESULT length = GetWindowTextLengthW(rich_edit);
  for (int size = points; size >= smallest_points; --size) {
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_SIZE;
    format.yHeight = size * kTwipsPerPoint;
    SendMessageW(rich_edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    // Where the text starts and where the position past its end lies.
    const LRESULT start = SendMessageW(rich_edit, EM_POSFROMCHAR, 0, 0);
    const LRESULT end = SendMessageW(rich_edit, EM_POSFROMCHAR, length, 0);
    if (static_cast<short>(LOWORD(start)) >= 0 && static_cast<short>(LOWORD(end)) <= client.right)
      return;
  }
}

void HideRichEditCaret(HWND rich_edit) {
  common_controls::SetWindowSubclass(rich_edit, &CaretHidingProc, kCaretHidingSubclassId, 0);
}

void LetKeyboardOpenLinks(HWND rich_edit) {
  auto link = std::make_unique<KeyedLink>();
  if (common_controls::SetWindowSubclass(rich_edit, &KeyboardLinkProc, kKeyboardLinkSubclassId,
                                         reinterpret_cast<DWORD_PTR>(link.get())))
    link.release();
}

std::wstring GetRichEditKeyedLinkTarget(HWND rich_edit) {
  const KeyedLink* link = GetKeyedLink(rich_edit);
  return link ? link->target : std::wstring();
}

}  // namespace installer
