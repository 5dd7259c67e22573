// The branding document (resource TXT 133 of the host executable), from
// which the bootstrap takes the expected signer of the installer it fetches
// and the domain its download may come from. The bootstrap needs only a few
// top-level texts, so it reads them itself rather than carry a JSON library.
// Any thread.
#ifndef LEGACY_SETUP_BRANDING_DOCUMENT_H_
#define LEGACY_SETUP_BRANDING_DOCUMENT_H_

#include <string>
#include <string_view>

namespace legacy_setup {

class BrandingDocument {
 public:
  // The document of the process's main executable; empty when it has none.
  static BrandingDocument FromHost();
  // |json| is UTF-8.
  explicit BrandingDocument(std::string_view json);

  // The string member |key| of the top-level object; empty when the
  // document is malformed, lacks the key or holds another type there.
  std::wstring GetString(std::wstring_view key) const;

 private:
  std::wstring text_;
};

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_BRANDING_DOCUMENT_H_
