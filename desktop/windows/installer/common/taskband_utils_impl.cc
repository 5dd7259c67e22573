#include "desktop/windows/installer/common/taskband_utils_impl.h"

#include <shellapi.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "base/win/scoped_handle.h"
#include "base/win/shortcut.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/shortcut_target.h"

namespace installer {

namespace {

constexpr wchar_t kPinVerb[] = L"taskbarpin";
constexpr wchar_t kUnpinVerb[] = L"taskbarunpin";
// ShellExecuteW returns a value above this on success.
constexpr INT_PTR kShellExecuteErrorLimit = 32;

constexpr wchar_t kLastPinValueSuffix[] = L" Last Band Check";
constexpr REGSAM kLastPinKeyAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
// The record is the wall-clock time in microseconds since 1601-01-01 UTC.
constexpr int64_t kMicrosecondsFrom1601To1970 = 11'644'473'600LL * 1'000'000;
constexpr int64_t kPinPeriodMicroseconds = 182LL * 24 * 60 * 60 * 1'000'000;

// The helper runs under the name of the shell, which the taskbar trusts to
// pin; it is placed in the temporary folder for the time of its run.
constexpr wchar_t kHelperRunName[] = L"explorer.exe";
constexpr wchar_t kShortcutPattern[] = L"*.lnk";
constexpr DWORD kCopyChunk = 64 * 1024;

bool InvokeShortcutVerb(const wchar_t* verb, const base::FilePath& shortcut) {
  return reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, verb, shortcut.value().c_str(), nullptr,
                                                   nullptr, SW_HIDE)) > kShellExecuteErrorLimit;
}

int64_t NowMicrosecondsSince1601() {
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  return duration_cast<microseconds>(std::chrono::system_clock::now().time_since_epoch()).count() +
         kMicrosecondsFrom1601To1970;
}

void WriteLastPinTime(base::win::RegKey* key) {
  key->WriteValue(GetLastPinValueName().c_str(),
                  base::ASCIIToWide(std::to_string(NowMicrosecondsSince1601())).c_str());
}

// Whether a twice-a-year pin is due. A record that is missing or makes no
// sense starts the period now instead: the first installation of a user is
// not the moment to pin.
bool IsTwiceAYearPinDue() {
  base::win::RegKey key;
  if (key.Create(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), kLastPinKeyAccess) !=
      ERROR_SUCCESS)
    return false;
  const int64_t now = NowMicrosecondsSince1601();
  std::wstring text;
  int64_t last_pin = 0;
  if (key.ReadValue(GetLastPinValueName().c_str(), &text) != ERROR_SUCCESS ||
      !base::StringToInt64(base::WideToASCII(text), &last_pin) || last_pin <= 0 || last_pin > now) {
    WriteLastPinTime(&key);
    return false;
  }
  return now - last_pin >= kPinPeriodMicroseconds;
}

void RecordTwiceAYearPin() {
  base::win::RegKey key;
  if (key.Create(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), kLastPinKeyAccess) ==
      ERROR_SUCCESS)
    WriteLastPinTime(&key);
}

bool EndsWithAppId(const std::wstring& shortcut_app_id, const std::wstring& app_id) {
  const std::wstring suffix = L"." + base::ToLowerASCII(app_id);
  return base::EndsWith(base::ToLowerASCII(shortcut_app_id), suffix);
}

bool CopyContent(HANDLE source, HANDLE copy) {
  if (::SetFilePointer(source, 0, nullptr, FILE_BEGIN) != 0) return false;
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(source, buffer.data(), kCopyChunk, &read, nullptr)) return false;
    if (read == 0) return true;
    DWORD written = 0;
    if (!::WriteFile(copy, buffer.data(), read, &written, nullptr) || written != read) return false;
  }
}

// Writes what |source| holds into the new file |target|; a file of that
// name that is there already (someone else's, say) is never written into.
// A copy that fails is removed again.
bool WriteNewCopy(HANDLE source, const base::FilePath& target) {
  base::win::ScopedFileHandle copy(::CreateFileW(target.value().c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy.is_valid()) return false;
  if (CopyContent(source, copy.get())) return true;
  copy.reset();
  base::DeleteFile(target);
  return false;
}

// |path| itself, not what a link there points to, held so that nobody can
// write, rename or delete it while it is open; invalid for a link.
base::win::ScopedFileHandle HoldEntryUnchanged(const base::FilePath& path) {
  base::win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!file.is_valid() || !::GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return base::win::ScopedFileHandle();
  }
  return file;
}

}  // namespace

std::wstring GetLastPinValueName() {
  return base::UTF8ToWide(branding::GetStreamName()) + kLastPinValueSuffix;
}

TaskbandUtilsImpl::TaskbandUtilsImpl(base::win::Version version) : version_(version) {}

bool TaskbandUtilsImpl::PinToTaskbar(const base::FilePath& helper_folder,
                                     const base::FilePath& shortcut, int mode) {
  if (mode == kPinTwiceAYear && !IsTwiceAYearPinDue()) return false;
  const bool pinned = Pin(helper_folder, shortcut);
  if (mode == kPinTwiceAYear && pinned) RecordTwiceAYearPin();
  return pinned;
}

bool TaskbandUtilsImpl::Pin(const base::FilePath& helper_folder, const base::FilePath& shortcut) {
  // Windows 10 took the pin verb away from programs.
  const bool has_pin_verb = version_ < base::win::VERSION_WIN10;
  if (has_pin_verb && InvokeShortcutVerb(kPinVerb, shortcut)) return true;
  if (has_pin_verb) return false;
  return PinWithHelper(helper_folder, shortcut);
}

bool TaskbandUtilsImpl::PinWithHelper(const base::FilePath& helper_folder,
                                      const base::FilePath& shortcut) {
  base::FilePath temp_folder;
  if (!base::PathService::Get(base::DIR_TEMP, &temp_folder)) return false;
  const base::FilePath target = temp_folder.Append(kHelperRunName);
  const bool native_x64 =
      base::win::OSInfo::GetInstance().architecture() == base::win::OSInfo::X64_ARCHITECTURE;
  const base::FilePath helper =
      helper_folder.Append(native_x64 ? kSetupHelper64FileName : kSetupHelperFileName);

  // The temporary folder is the user's, and an all-users installation runs
  // this elevated: the helper is copied from a held source, and the copy is
  // run only once it is held and found to be that same program, so that
  // nothing put in its place between the copy and the start runs instead.
  const base::win::ScopedFileHandle source = base::HoldFileUnchanged(helper);
  if (!source.is_valid()) {
    VLOG(2) << "Could not copy the new helper";
    return false;
  }
  if (!base::DeleteFile(target)) {
    VLOG(2) << "Could not delete the previous helper";
    return false;
  }
  if (!WriteNewCopy(source.get(), target)) {
    VLOG(2) << "Could not copy the new helper";
    return false;
  }
  base::win::ScopedFileHandle held = HoldEntryUnchanged(target);
  if (!held.is_valid() || !base::ContentsEqual(source.get(), held.get())) {
    // What is there now is not ours: it is neither run nor removed.
    LOG(ERROR) << "The taskbar helper " << target << " changed before it ran; not running it";
    return false;
  }
  base::CommandLine command_line(target);
  command_line.AppendArg(shortcut.value());
  base::Process process = base::LaunchProcess(command_line, base::LaunchOptions());
  int exit_code = 0;
  bool pinned = false;
  if (!process.IsValid()) {
    VLOG(2) << "Could not launch the helper process";
  } else if (!process.WaitForExit(&exit_code)) {
    VLOG(2) << "Could not wait for helper";
  } else if (exit_code != 0) {
    VLOG(2) << "The helper returned status " << exit_code;
  } else {
    pinned = true;
  }
  process.Close();
  held.reset();
  base::DeleteFile(target);
  return pinned;
}

bool TaskbandUtilsImpl::UnpinFromTaskbar(const base::FilePath& shortcut) {
  return InvokeShortcutVerb(kUnpinVerb, shortcut);
}

bool TaskbandUtilsImpl::FindPinnedShortcuts(const base::FilePath& target,
                                            const std::wstring& app_id,
                                            const BY_HANDLE_FILE_INFORMATION* target_information,
                                            std::vector<base::FilePath>* shortcuts) {
  base::FilePath pins_folder;
  if (version_ < base::win::VERSION_WIN7 ||
      !base::PathService::Get(base::DIR_TASKBAR_PINS, &pins_folder) ||
      !base::DirectoryExists(pins_folder))
    return false;
  const size_t found_before = shortcuts->size();
  base::FileEnumerator pins(pins_folder, false, base::FileEnumerator::FILES, kShortcutPattern);
  for (base::FilePath pin = pins.Next(); !pin.empty(); pin = pins.Next()) {
    base::win::ShortcutProperties properties;
    if (!base::win::ResolveShortcutProperties(pin, &properties) || !properties.target ||
        !properties.app_id)
      continue;
    const base::FilePath pin_target =
        ApplyProgramFilesWow64Workaround(*properties.target, target, pin);
    BY_HANDLE_FILE_INFORMATION pin_information = {};
    const bool same_target =
        base::FilePath::CompareEqualIgnoreCase(pin_target.value(), target.value()) ||
        (target_information && GetFileInformation(pin_target, &pin_information) &&
         pin_information.dwVolumeSerialNumber == target_information->dwVolumeSerialNumber &&
         pin_information.nFileIndexHigh == target_information->nFileIndexHigh &&
         pin_information.nFileIndexLow == target_information->nFileIndexLow);
    if (same_target && EndsWithAppId(*properties.app_id, app_id)) shortcuts->push_back(pin);
  }
  return shortcuts->size() > found_before;
}

}  // namespace installer
