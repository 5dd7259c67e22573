#include "legacy_setup/branding_document.h"

#include <windows.h>

#include <optional>

#include "legacy_setup/legacy_resources.h"

namespace legacy_setup {
namespace {

// Deep enough for any document the host carries, shallow enough that a
// malformed one cannot exhaust the stack.
constexpr int kMaxDepth = 32;

// A strict reader of the JSON grammar over UTF-16 text, which keeps only
// the strings it is asked for and skips every other value.
class JsonReader {
 public:
  explicit JsonReader(std::wstring_view text) : text_(text) {}

  std::optional<std::wstring> FindTopLevelString(std::wstring_view key) {
    std::optional<std::wstring> found;
    if (!Consume(L'{')) return std::nullopt;
    if (Consume(L'}')) return std::nullopt;
    do {
      std::wstring name;
      if (!ReadString(&name) || !Consume(L':')) return std::nullopt;
      SkipSpace();
      bool is_string = pos_ < text_.size() && text_[pos_] == L'"';
      if (name == key && is_string) {
        std::wstring value;
        if (!ReadString(&value)) return std::nullopt;
        found = std::move(value);
      } else if (!SkipValue(0)) {
        return std::nullopt;
      } else if (name == key) {
        found.reset();  // The last occurrence decides, as JSON readers do.
      }
    } while (Consume(L','));
    if (!Consume(L'}')) return std::nullopt;
    SkipSpace();
    return pos_ == text_.size() ? found : std::nullopt;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == L' ' || text_[pos_] == L'\t' ||
                                   text_[pos_] == L'\n' || text_[pos_] == L'\r'))
      ++pos_;
  }

  bool Consume(wchar_t c) {
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  static int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
  }

  bool ReadString(std::wstring* out) {
    if (!Consume(L'"')) return false;
    while (pos_ < text_.size()) {
      wchar_t c = text_[pos_++];
      if (c == L'"') return true;
      if (c < 0x20) return false;
      if (c != L'\\') {
        out->push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      c = text_[pos_++];
      switch (c) {
        case L'"':
        case L'\\':
        case L'/':
          out->push_back(c);
          break;
        case L'b':
          out->push_back(L'\b');
          break;
        case L'f':
          out->push_back(L'\f');
          break;
        case L'n':
          out->push_back(L'\n');
          break;
        case L'r':
          out->push_back(L'\r');
          break;
        case L't':
          out->push_back(L'\t');
          break;
        case L'u': {
          if (text_.size() - pos_ < 4) return false;
          int value = 0;
          for (int i = 0; i < 4; ++i) {
            int digit = HexValue(text_[pos_++]);
            if (digit < 0) return false;
            value = value * 16 + digit;
          }
          out->push_back(static_cast<wchar_t>(value));  // UTF-16 already.
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool SkipLiteral(std::wstring_view literal) {
    if (text_.substr(pos_, literal.size()) != literal) return false;
    pos_ += literal.size();
    return true;
  }

  bool SkipNumber() {
    size_t start = pos_;
    while (pos_ < text_.size() && (iswdigit(text_[pos_]) || wcschr(L"+-.eE", text_[pos_]))) ++pos_;
    return pos_ > start;
  }

  bool SkipContainer(wchar_t close, bool members, int depth) {
    if (Consume(close)) return true;
    do {
      if (members) {
        std::wstring ignored;
        if (!ReadString(&ignored) || !Consume(L':')) return false;
      }
      if (!SkipValue(depth + 1)) return false;
    } while (Consume(L','));
    return Consume(close);
  }

  bool SkipValue(int depth) {
    if (depth > kMaxDepth) return false;
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case L'"': {
        std::wstring ignored;
        return ReadString(&ignored);
      }
      case L'{':
        ++pos_;
        return SkipContainer(L'}', true, depth);
      case L'[':
        ++pos_;
        return SkipContainer(L']', false, depth);
      case L't':
        return SkipLiteral(L"true");
      case L'f':
        return SkipLiteral(L"false");
      case L'n':
        return SkipLiteral(L"null");
      default:
        return SkipNumber();
    }
  }

  std::wstring_view text_;
  size_t pos_ = 0;
};

}  // namespace

BrandingDocument BrandingDocument::FromHost() {
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_LEGACY_BRANDING), L"TXT");
  HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return BrandingDocument(std::string_view());
  return BrandingDocument(
      std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, resource)));
}

BrandingDocument::BrandingDocument(std::string_view json) {
  if (json.empty()) return;
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, json.data(),
                                   static_cast<int>(json.size()), nullptr, 0);
  if (length <= 0) return;
  text_.resize(length);
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, json.data(), static_cast<int>(json.size()),
                      text_.data(), length);
  if (text_.starts_with(L'\xFEFF')) text_.erase(0, 1);  // A byte-order mark.
}

std::wstring BrandingDocument::GetString(std::wstring_view key) const {
  return JsonReader(text_).FindTopLevelString(key).value_or(std::wstring());
}

}  // namespace legacy_setup
