// Strict decimal and hexadecimal parsing: the whole text must be a number in
// range, with no blanks or signs beyond an optional leading '-' for signed
// types. Anything else is refused, so a damaged switch value never passes as 0.
#ifndef BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
#define BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

bool StringToInt(std::string_view text, int* out);
bool StringToInt(std::wstring_view text, int* out);
bool StringToUint(std::string_view text, unsigned* out);
bool StringToUint(std::wstring_view text, unsigned* out);
bool StringToInt64(std::string_view text, int64_t* out);
bool StringToUint64(std::string_view text, uint64_t* out);

std::string HexEncodeLower(const void* bytes, size_t size);
std::string HexEncode(const void* bytes, size_t size);
// Two hexadecimal digits (either case) per byte; false, with |out| holding
// the bytes read so far, for an odd length or any other character.
bool HexStringToBytes(std::string_view text, std::vector<uint8_t>* out);

}  // namespace base

#endif  // BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
