// Where a download's bytes go: a file for packages and components, a string
// for small service replies. Used on the downloader's thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_WININET_RESPONSE_WRITER_H_
#define DESKTOP_WINDOWS_INSTALLER_WININET_RESPONSE_WRITER_H_

#include <windows.h>

#include <string>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"

namespace installer {

class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;

  // False when the bytes could not all be kept; the download then fails.
  virtual bool Write(const char* data, int length) = 0;
  virtual void Close() = 0;
  // The system error of the last failed write, 0 when there was none.
  virtual DWORD last_error() const { return 0; }
};

class FileResponseWriter : public ResponseWriter {
 public:
  FileResponseWriter() = default;
  FileResponseWriter(const FileResponseWriter&) = delete;
  FileResponseWriter& operator=(const FileResponseWriter&) = delete;
  ~FileResponseWriter() override = default;

  // Creates or truncates |path|, which nobody else may open meanwhile.
  bool Open(const base::FilePath& path);

  bool Write(const char* data, int length) override;
  void Close() override;
  DWORD last_error() const override { return last_error_; }

 private:
  DWORD last_error_ = 0;
  base::win::ScopedFileHandle file_;
};

// Holds a reply of at most kMaxStringResponseBytes, far above any real
// one: a server that sends more, or never stops, fails the download rather
// than the process.
inline constexpr size_t kMaxStringResponseBytes = 1 << 20;

class StringResponseWriter : public ResponseWriter {
 public:
  // |target| must outlive this object; it is emptied here.
  explicit StringResponseWriter(std::string* target);

  bool Write(const char* data, int length) override;
  void Close() override {}
  DWORD last_error() const override { return last_error_; }

 private:
  std::string* const target_;
  DWORD last_error_ = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_WININET_RESPONSE_WRITER_H_
