#include "desktop/windows/installer/package_fetcher/download_signature.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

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

// Extensions of what Windows runs, loads or reads to choose what a program
// loads: beside the browser, any of them would act with its rights.
constexpr std::wstring_view kProgramExtensions[] = {
    L".exe", L".dll", L".com", L".scr", L".cpl",      L".ocx",   L".sys",    L".drv",
    L".efi", L".mui", L".ax",  L".acm", L".tsp",      L".msi",   L".msp",    L".msc",
    L".bat", L".cmd", L".ps1", L".vbs", L".vbe",      L".js",    L".jse",    L".wsf",
    L".wsh", L".hta", L".pif", L".lnk", L".manifest", L".local", L".config",
};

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

bool IsProgramFileName(const base::FilePath& name) {
  std::wstring base_name = name.BaseName().value();
  while (!base_name.empty() && (base_name.back() == L'.' || base_name.back() == L' '))
    base_name.pop_back();
  const std::wstring extension = base::FilePath(base_name).Extension();
  return std::ranges::any_of(kProgramExtensions, [&extension](std::wstring_view known) {
    return base::FilePath::CompareEqualIgnoreCase(extension, known);
  });
}

bool IsPlainComponentSignatureAccepted(const base::FilePath& download, const base::FilePath& name) {
  if (!IsWindowsProgram(download) && !IsProgramFileName(name)) return true;
  return IsDownloadSignatureAccepted(download);
}

}  // namespace installer
