// Random GUIDs as text, for install and report identifiers. Any thread.
#ifndef BASE_GUID_H_
#define BASE_GUID_H_

#include <string>
#include <string_view>

namespace base {

// A random (version 4, RFC 4122 variant) GUID in lower case,
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", without braces.
std::string GenerateGUID();
// True for text of that 8-4-4-4-12 form in hex digits of either case.
bool IsValidGUID(std::string_view text);

}  // namespace base

#endif  // BASE_GUID_H_
