#include "desktop/windows/installer/utils/file_version_utils.h"

#include <vector>

#include "base/logging.h"
#include "base/process/launch.h"
#include "base/process/launch_lock.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/result/installer_result.h"

namespace installer {
namespace {

constexpr wchar_t kProductVersionEntry[] = L"\\StringFileInfo\\000004B0\\ProductVersion";
constexpr wchar_t kStreamEntry[] = L"\\StringFileInfo\\000004B0\\Stream";
constexpr size_t kMinFullVersionComponents = 4;
constexpr size_t kMaxFullVersionComponents = 5;
constexpr size_t kBuildComponent = 2;

bool QueryString(std::vector<uint8_t>& block, const wchar_t* entry, std::string* value) {
  wchar_t* text = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), entry, reinterpret_cast<void**>(&text), &length) || !text)
    return false;
  *value = base::WideToUTF8(text);
  return true;
}

}  // namespace

bool ToInternalVersion(const base::Version& version, base::Version* internal) {
  const auto& components = version.components();
  if (components.size() < kMinFullVersionComponents ||
      components.size() > kMaxFullVersionComponents) {
    return false;
  }
  *internal = base::Version(std::to_string(components[kBuildComponent]) + "." +
                            std::to_string(components[kBuildComponent + 1]));
  return true;
}

bool AppOutputGetter::GetOutput(const base::CommandLine& command_line, std::string* output) {
  bool started;
  {
    base::AutoLock lock(base::GetProcessLaunchLock());
    started = base::GetAppOutput(command_line, output);
  }
  if (!started) {
    return SetInstallerError(kResultFailed,
                             "Cannot get app output " + command_line.GetProgram().AsUTF8Unsafe());
  }
  return true;
}

FileVersionUtilsImpl::FileVersionUtilsImpl()
    : FileVersionUtilsImpl(std::make_unique<AppOutputGetter>()) {}

FileVersionUtilsImpl::FileVersionUtilsImpl(std::unique_ptr<AppOutputGetter> output_getter)
    : output_getter_(std::move(output_getter)) {}

FileVersionUtilsImpl::~FileVersionUtilsImpl() = default;

bool FileVersionUtilsImpl::GetVersionFromFile(const base::FilePath& file, base::Version* version,
                                              base::Version* internal, std::string* stream) {
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.value().c_str(), &handle);
  if (size == 0)
    return SetInstallerError(kResultFailed, "Cannot get the size of file version info");
  std::vector<uint8_t> block(size, 0);
  if (!::GetFileVersionInfoW(file.value().c_str(), 0, size, block.data()))
    return SetInstallerError(kResultFailed, "No file version in the package");

  std::string text;
  if (!QueryString(block, kProductVersionEntry, &text))
    return SetInstallerError(kResultFailed, "No product version value in the package");
  *version = base::Version(text);
  if (!version->IsValid())
    return SetInstallerError(kResultFailed, "Received an invalid version: " + text);
  if (!ToInternalVersion(*version, internal)) {
    return SetInstallerError(kResultFailed,
                             "Cannot acquire internal version from the full version: " + text);
  }
  if (stream && !QueryString(block, kStreamEntry, stream))
    return SetInstallerError(kResultFailed, "No stream value in the package");
  return true;
}

bool FileVersionUtilsImpl::GetVersionFromExe(const base::FilePath& executable,
                                             base::Version* version, base::Version* internal,
                                             std::string* stream) {
  base::CommandLine version_probe(executable);
  version_probe.AppendSwitch("version");
  std::string output;
  if (!output_getter_->GetOutput(version_probe, &output))
    return AppendInstallerError("Cannot get exe output: version");
  VLOG(1) << "Downloaded item version: " << output;

  // The probe answers without a line end, so none is trimmed here.
  *version = base::Version(output);
  if (!version->IsValid() || !ToInternalVersion(*version, internal))
    return SetInstallerError(kResultFailed, "Invalid version from exe: " + output);

  if (stream) {
    base::CommandLine stream_probe(executable);
    stream_probe.AppendSwitch("stream");
    if (!output_getter_->GetOutput(stream_probe, stream))
      return AppendInstallerError("Cannot get exe output: stream");
  }
  return true;
}

}  // namespace installer
