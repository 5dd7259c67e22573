// Unix symbolic links made from a test under Wine. Wine cannot make Windows
// links to files, but shows a Unix link as a plain file whose every handle
// is its target; its kernel32 names the Unix path of a file and runs Unix
// programs, so the link is made (and removed) with the Unix tools. Any
// thread.
#ifndef BASE_TEST_UNIX_LINKS_H_
#define BASE_TEST_UNIX_LINKS_H_

#include <functional>
#include <string>

#include "base/files/file_path.h"

namespace base::test {

class UnixTools {
 public:
  UnixTools();
  // False outside Wine: a test then has no Unix link to make.
  bool available() const { return to_unix_ && to_dos_; }

  // Runs /bin/|tool| on |args|, then waits until |done| holds: the handle of
  // a Unix process does not wait for its end.
  bool Run(const char* tool, const std::wstring& args, const std::function<bool()>& done) const;
  // |path| as a quoted Unix path; its last component need not exist.
  std::wstring Quoted(const FilePath& path) const;
  // Makes |link| a Unix symbolic link to |target|, and removes it.
  bool Link(const FilePath& target, const FilePath& link) const;
  bool Unlink(const FilePath& link) const;
  // True when |link| is still a name in its folder, dangling or not.
  bool IsName(const FilePath& link) const;

 private:
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  using ToDos = wchar_t*(__cdecl*)(const char*);
  ToUnix to_unix_ = nullptr;
  ToDos to_dos_ = nullptr;
};

}  // namespace base::test

#endif  // BASE_TEST_UNIX_LINKS_H_
