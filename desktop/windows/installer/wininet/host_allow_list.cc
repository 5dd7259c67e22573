#include "desktop/windows/installer/wininet/host_allow_list.h"

namespace installer {
namespace {

bool EntryAllows(std::wstring_view host, std::wstring_view entry) {
  if (entry.empty()) return true;
  if (host == entry) return true;
  if (host.size() <= entry.size() || !host.ends_with(entry)) return false;
  // A suffix that is not itself a domain ("localhost") must start at a
  // label, or any host that merely ends in the same letters would pass.
  return entry.front() == L'.' || host[host.size() - entry.size() - 1] == L'.';
}

}  // namespace

bool IsHostAllowed(std::wstring_view host, const std::vector<std::wstring>& allowed) {
  if (allowed.empty()) return true;
  for (const std::wstring& entry : allowed) {
    if (EntryAllows(host, entry)) return true;
  }
  return false;
}

}  // namespace installer
