#include "desktop/windows/installer/wininet/response_writer.h"

#include "base/logging.h"

namespace installer {

bool FileResponseWriter::Open(const base::FilePath& path) {
  file_.reset(::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.is_valid()) {
    PLOG(ERROR) << "Could not open download file for writing";
    return false;
  }
  return true;
}

bool FileResponseWriter::Write(const char* data, int length) {
  DWORD written = 0;
  if (::WriteFile(file_.get(), data, static_cast<DWORD>(length), &written, nullptr) &&
      written == static_cast<DWORD>(length)) {
    return true;
  }
  // A short write without an error code is a full disk.
  last_error_ = ::GetLastError();
  if (last_error_ == 0) last_error_ = ERROR_DISK_FULL;
  PLOG_WITH_ERROR(ERROR, last_error_) << "Failed writing response to downloading file";
  return false;
}

void FileResponseWriter::Close() { file_.reset(); }

StringResponseWriter::StringResponseWriter(std::string* target) : target_(target) {
  CHECK(target_);
  target_->clear();
}

bool StringResponseWriter::Write(const char* data, int length) {
  if (static_cast<size_t>(length) > kMaxStringResponseBytes - target_->size()) {
    last_error_ = ERROR_FILE_TOO_LARGE;
    LOG(ERROR) << "The reply is longer than " << kMaxStringResponseBytes << " bytes";
    return false;
  }
  target_->append(data, static_cast<size_t>(length));
  return true;
}

}  // namespace installer
