#include "desktop/windows/installer/package_fetcher/download_signature.h"

#include <iterator>
#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "desktop/windows/installer/service/signature_check.h"

namespace installer {
namespace {

// The first bytes of every program and library Windows runs or loads, DOS
// programs included.
constexpr char kProgramSignature[] = "MZ";

bool IsWindowsProgram(const base::FilePath& file) {
  std::string start;
  base::ReadFileToStringWithMaxSize(file, &start, std::size(kProgramSignature) - 1);
  return start == kProgramSignature;
}

// Only an installer that could be inspected and has no certificate table
// counts as unsigned: one that cannot tell is held to the signed rule.
bool IsRunningInstallerUnsigned() {
  base::FilePath executable;
  bool has_signature = true;
  return base::PathService::Get(base::FILE_EXE, &executable) &&
         HasEmbeddedSignature(executable, &has_signature) && !has_signature;
}

}  // namespace

bool IsDownloadSignatureAccepted(const base::FilePath& download) {
  if (IsRunningInstallerUnsigned()) {
    LOG(INFO) << "The installer is unsigned; the signature of "
              << download.BaseName().AsUTF8Unsafe() << " is not checked";
    return true;
  }
  std::string signature_log;
  if (VerifyFileSignature(download, &signature_log)) return true;
  LOG(ERROR) << "The signature of " << download.AsUTF8Unsafe() << " is refused:\n" << signature_log;
  return false;
}

bool IsPlainComponentSignatureAccepted(const base::FilePath& download) {
  return !IsWindowsProgram(download) || IsDownloadSignatureAccepted(download);
}

}  // namespace installer
