// The crash keys of a crashed client, as the reporter read them out of the
// client's memory: each valid entry of its crash-key table, with the chunks
// of long values ("URL-1", "URL-2", ...) joined back into one value under
// the plain name. Built once on the crash server's thread and read-only
// afterwards.
#ifndef CRASH_REPORTER_CLIENT_INFO_ITEMS_H_
#define CRASH_REPORTER_CLIENT_INFO_ITEMS_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "crash_reporter/crash_key_store.h"

namespace tarna {

class ClientInfoItems {
 public:
  // |entries| is a copy of the client's table; entries that the client
  // could not have written (bad names, values without a terminator) and the
  // unused ones are skipped.
  ClientInfoItems(const crash_reporter::CrashKeyEntry* entries, size_t count);
  ClientInfoItems(const ClientInfoItems&) = delete;
  ClientInfoItems& operator=(const ClientInfoItems&) = delete;

  // The value of |name|, or an empty string.
  std::wstring Get(std::string_view name) const;
  void ForEach(const std::function<void(const std::wstring& name, const std::wstring& value)>&
                   callback) const;

  size_t size() const { return items_.size(); }

 private:
  std::map<std::wstring, std::wstring> items_;
};

}  // namespace tarna

#endif  // CRASH_REPORTER_CLIENT_INFO_ITEMS_H_
