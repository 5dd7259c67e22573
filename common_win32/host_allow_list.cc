/*
 * Tries a host against the list entry by entry and stops at the first that admits it, by suffix,
 * equality or whole trailing labels.
 */
#include "common_win32/host_allow_list.h"

namespace common_win32 {
namespace {

bool EntryAllows(std::wstring_view host, std::wstring_view entry) {
  if (entry.empty()) return true;
  // Strictly longer, so a host that is just the suffix, dot and all, is refused.
  if (entry.front() == L'.') return host.size() > entry.size() && host.ends_with(entry);
  if (host == entry) return true;
  // A bare name matches only at a label boundary.
  return host.size() > entry.size() && host.ends_with(entry) &&
         host[host.size() - entry.size() - 1] == L'.';
}

}  // namespace

bool IsHostAllowed(std::wstring_view host, const std::vector<std::wstring>& allowed) {
  if (allowed.empty()) return true;
  for (const std::wstring& entry : allowed) {
    if (EntryAllows(host, entry)) return true;
  }
  return false;
}

}  // namespace common_win32
