// The allow-list of download hosts: an installer fetches only from its
// maker's servers, and a redirect elsewhere is refused as well. Stateless;
// any thread.
#ifndef COMMON_WIN32_HOST_ALLOW_LIST_H_
#define COMMON_WIN32_HOST_ALLOW_LIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace common_win32 {

// True when |host| may be contacted. An empty list, or an empty entry in it,
// allows every host. An entry that starts with '.' is a domain suffix
// (".tarna.example" allows "dl.tarna.example"); any other entry names whole
// labels: "localhost" allows "localhost" and "a.localhost", never
// "evillocalhost". Comparison is exact, case included.
bool IsHostAllowed(std::wstring_view host, const std::vector<std::wstring>& allowed);

}  // namespace common_win32

#endif  // COMMON_WIN32_HOST_ALLOW_LIST_H_
