// Opens a 7z archive, which may sit behind a program (a self-extracting
// executable), and unpacks all of its items or a chosen few into a folder,
// listing every file and folder it creates so that a transaction can take
// them away again. The decoding is the LZMA SDK's. One thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_LZMA_UTIL_H_
#define DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_LZMA_UTIL_H_

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/lzma_util/unpack_progress_observer.h"

namespace installer {

class LzmaUtil {
 public:
  // Results of Open().
  static constexpr int kOpenOk = 0;
  static constexpr int kOpenFileNotFound = 1;
  static constexpr int kOpenFailed = 2;

  // Results of UnPack().
  static constexpr int kUnpackOk = 0;
  static constexpr int kUnpackNoArchive = 1;
  static constexpr int kUnpackArchiveOpenFailed = 3;
  static constexpr int kUnpackExtractFailed = 4;
  static constexpr int kUnpackInPageError = 5;
  static constexpr int kUnpackNameFailed = 6;
  // Also an item whose name would leave the target folder.
  static constexpr int kUnpackCreateFileFailed = 7;
  static constexpr int kUnpackWriteFailed = 8;
  static constexpr int kUnpackSetTimeFailed = 9;
  static constexpr int kUnpackCloseFailed = 10;
  static constexpr int kUnpackNoSignature = 11;

  LzmaUtil();
  LzmaUtil(const LzmaUtil&) = delete;
  LzmaUtil& operator=(const LzmaUtil&) = delete;
  virtual ~LzmaUtil();

  // Closes any open archive, then opens |archive| for reading, sharing it
  // with other readers only.
  virtual int Open(const base::FilePath& archive);
  virtual void Close();

  // Unpacks into |target| (created when missing) the items named in |names|
  // ('\' or '/' separated, as stored), or every item when |names| is empty.
  // An archive with an item name that would leave |target|, or with two
  // items that Windows takes for one file ("a" and "A", "a" and "a."), is
  // refused as a whole before anything is written. The paths of written files and of
  // created folders (every level, parents first) are appended to the lists
  // (each may be null) as they are made, so that after a failure they still
  // hold everything to undo. The archive stays open.
  virtual int UnPack(const base::FilePath& target, const std::set<std::wstring>& names,
                     UnpackProgressObserver* observer, std::vector<base::FilePath>* written_files,
                     std::vector<base::FilePath>* created_folders);

  // The NTSTATUS of the last in-page error on the unpack buffer; 0 if none.
  virtual LONG GetInPageErrorStatus() const;

 private:
  // Places the file pointer at the archive's signature header, searching
  // from the start of the file.
  bool FindArchiveStart();

  base::win::ScopedFileHandle file_;
  // Where the archive must end: the end of the file, or of the part of a
  // signed program that its signature covers.
  uint64_t archive_end_ = 0;
  LONG in_page_error_status_ = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_LZMA_UTIL_H_
