// A reader of DER, the encoding of signatures and certificates, over bytes
// that come from a file: every element has a definite length that lies
// within what holds it, or the read fails. Stateless apart from the reader's
// position; any thread.
#ifndef COMMON_WIN32_DER_H_
#define COMMON_WIN32_DER_H_

#include <windows.h>

#include <optional>
#include <span>

namespace common_win32 {

inline constexpr BYTE kDerInteger = 0x02;
inline constexpr BYTE kDerOctetString = 0x04;
inline constexpr BYTE kDerObjectIdentifier = 0x06;
inline constexpr BYTE kDerSequence = 0x30;
inline constexpr BYTE kDerSet = 0x31;
// [0] and [1], constructed: what PKCS #7 tags its optional parts with.
inline constexpr BYTE kDerContextZero = 0xA0;
inline constexpr BYTE kDerContextOne = 0xA1;

struct DerElement {
  BYTE tag;
  std::span<const BYTE> whole;    // Tag and length included.
  std::span<const BYTE> content;  // What the length covers.
};

// Reads the elements that follow one another in |data|, such as the content
// of a SEQUENCE.
class DerReader {
 public:
  explicit DerReader(std::span<const BYTE> data) : data_(data) {}

  // The next element, whatever its tag; nothing when none is left or it is
  // malformed.
  std::optional<DerElement> Next();
  // The next element when it has |tag|; the position stays otherwise.
  std::optional<DerElement> Next(BYTE tag);
  bool AtEnd() const { return data_.empty(); }

 private:
  std::span<const BYTE> data_;
};

// The single element that |data| holds, with nothing after it.
std::optional<DerElement> ReadOnlyDerElement(std::span<const BYTE> data, BYTE tag);

}  // namespace common_win32

#endif  // COMMON_WIN32_DER_H_
