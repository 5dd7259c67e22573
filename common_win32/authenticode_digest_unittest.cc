#include "common_win32/authenticode_digest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace common_win32 {
namespace {

constexpr size_t kPeOffset = 0x80;
constexpr size_t kImageSize = 0x400;
constexpr size_t kSecurityEntry = kPeOffset + 24 + 128;  // PE32: directories at 96, entry 4.

template <typename T>
void Put(std::vector<BYTE>& image, size_t offset, T value) {
  std::memcpy(image.data() + offset, &value, sizeof(T));
}

// A PE32 header and its image, then a certificate table: its entry's length
// field, revision and type, a DER SEQUENCE of |content| bytes (long form
// when |long_form|), and |padding| bytes; |entry_extra| grows the entry's
// length field beyond what it holds.
std::vector<BYTE> SignedImage(size_t content, bool long_form, size_t padding,
                              DWORD entry_extra = 0) {
  std::vector<BYTE> image(kImageSize);
  Put<WORD>(image, 0, 0x5A4D);
  Put<DWORD>(image, 0x3C, kPeOffset);
  Put<DWORD>(image, kPeOffset, 0x4550);
  Put<WORD>(image, kPeOffset + 24, 0x10B);
  std::vector<BYTE> signature = {0x30};
  if (long_form) {
    signature.insert(signature.end(),
                     {0x82, static_cast<BYTE>(content >> 8), static_cast<BYTE>(content)});
  } else {
    signature.push_back(static_cast<BYTE>(content));
  }
  signature.resize(signature.size() + content, 0x11);
  const size_t table = image.size();
  const size_t size = 8 + signature.size() + padding;
  image.resize(table + 8);
  Put<DWORD>(image, table, static_cast<DWORD>(8 + signature.size() + entry_extra));
  Put<WORD>(image, table + 4, 0x0200);
  Put<WORD>(image, table + 6, 0x0002);
  image.insert(image.end(), signature.begin(), signature.end());
  image.resize(image.size() + padding);
  Put<DWORD>(image, kSecurityEntry, static_cast<DWORD>(table));
  Put<DWORD>(image, kSecurityEntry + 4, static_cast<DWORD>(size));
  return image;
}

TEST(SignedImageEndTest, TheTableHoldsOneSignatureAndItsPaddingOnly) {
  struct Case {
    const char* what;
    std::vector<BYTE> image;
    bool accepted;
  } const cases[] = {
      {"short length, no padding", SignedImage(0x46, false, 0), true},
      {"long length, padded to 8", SignedImage(0x300, true, 4), true},
      {"entry length counts the padding", SignedImage(0x300, true, 4, 4), true},
      {"seven bytes of padding", SignedImage(0x41, false, 7), true},
      {"a whole unit more than padding", SignedImage(0x46, false, 8), false},
      {"an archive behind the signature", SignedImage(0x46, false, 4096, 4096), false},
      {"entry length past the table", SignedImage(0x46, false, 0, 8), false},
      {"entry length short of the signature", SignedImage(0x46, false, 0, DWORD(-1)), false},
  };
  for (const Case& c : cases) {
    std::optional<size_t> end = SignedImageEnd(c.image);
    EXPECT_EQ(end, c.accepted ? std::optional(kImageSize) : std::nullopt) << c.what;
  }
}

TEST(SignedImageEndTest, AnImageWithoutTableEndsAtItsEnd) {
  std::vector<BYTE> image = SignedImage(0x46, false, 0);
  Put<DWORD>(image, kSecurityEntry, 0);
  Put<DWORD>(image, kSecurityEntry + 4, 0);
  EXPECT_EQ(SignedImageEnd(image), image.size());
  EXPECT_EQ(SignedImageEnd(std::vector<BYTE>(kImageSize)), std::nullopt);  // No PE image.
}

}  // namespace
}  // namespace common_win32
