#include "desktop/windows/installer/steps/cleanup_batch.h"

#include <sddl.h>

#include <algorithm>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/win/scoped_handle.h"

namespace installer {
namespace {

bool IsAscii(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; });
}

// Text that cmd would take for something else than part of a quoted name.
bool CannotBeQuoted(std::wstring_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](wchar_t c) { return c == L'"' || c < 0x20 || c == 0x7F; });
}

// The console code page's bytes for |text|, when it has every character.
std::optional<std::string> ToConsoleCodePage(const std::wstring& text) {
  if (IsAscii(text)) return std::string(text.begin(), text.end());
  const int size =
      ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.c_str(),
                            static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string bytes(size, '\0');
  BOOL lossy = FALSE;
  ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()),
                        bytes.data(), size, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return bytes;
}

std::wstring ShortPath(const base::FilePath& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = ::GetShortPathNameW(path.value().c_str(), buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(buffer, length);
}

std::string PidVariable(size_t role) { return "PID" + std::to_string(role + 1) + "_RUNNING"; }

constexpr int kUniqueNameAttempts = 100;
// SYSTEM and Administrators only, whatever the folder passes on.
constexpr wchar_t kAdministratorsOnly[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";

constexpr std::string_view kTaskListStart = "TASKLIST /FI \"PID eq ";
constexpr std::string_view kDeleteFile = "del ";
constexpr std::string_view kRemoveFolder = "rmdir ";

// The path that QuoteBatchPath wrote as |quoted|.
std::optional<base::FilePath> UnquoteBatchPath(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  std::string bytes;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    bytes += quoted[i];
    if (quoted[i] == '%') ++i;
  }
  const int size = ::MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring path(size, L'\0');
  ::MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes.data(),
                        static_cast<int>(bytes.size()), path.data(), size);
  return base::FilePath(path);
}

// Writes |text| into a new file of the system's temporary folder that only
// SYSTEM and Administrators may change; users there may create files of
// their own but not touch another's.
std::optional<base::FilePath> WriteAdministratorsOnlyFile(const std::string& text) {
  wchar_t windows[MAX_PATH];
  const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  const base::FilePath folder = base::FilePath(windows).Append(L"Temp");
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1,
                                                              &raw, nullptr)) {
    return std::nullopt;
  }
  const base::win::ScopedLocalAlloc descriptor(raw);
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    const base::FilePath path = folder.Append(
        L"tarna_cleanup_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
        std::to_wstring(::GetTickCount()) + L"_" + std::to_wstring(attempt) + L".bat");
    // CREATE_NEW: a name someone else made first is never ours.
    base::win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0,
                                                   &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                                   nullptr));
    if (!file.is_valid()) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      PLOG(ERROR) << "Cannot write the cleanup batch into " << folder;
      return std::nullopt;
    }
    DWORD written = 0;
    if (!::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
      file.reset();
      base::DeleteFile(path);
      return std::nullopt;
    }
    return path;
  }
  return std::nullopt;
}

}  // namespace

void AddFoldersAbove(const base::FilePath& file, const base::FilePath& top,
                     std::set<std::wstring>* folders) {
  const std::wstring bound = top.StripTrailingSeparators().value();
  std::vector<std::wstring> above;
  for (base::FilePath folder = file.DirName(); folder.DirName() != folder;
       folder = folder.DirName()) {
    above.push_back(folder.value());
    if (base::FilePath::CompareEqualIgnoreCase(folder.value(), bound)) {
      folders->insert(above.begin(), above.end());
      return;
    }
  }
}

std::optional<std::string> QuoteBatchPath(const base::FilePath& path) {
  if (CannotBeQuoted(path.value())) return std::nullopt;
  std::optional<std::string> text = ToConsoleCodePage(path.value());
  // Every file the code page cannot spell still has an ASCII short name on
  // volumes that keep them.
  if (!text) {
    const std::wstring short_path = ShortPath(path);
    if (!short_path.empty() && IsAscii(short_path)) text = ToConsoleCodePage(short_path);
  }
  if (!text) return std::nullopt;
  std::string quoted = "\"";
  for (char c : *text) {
    quoted += c;
    if (c == '%') quoted += '%';
  }
  return quoted + "\"";
}

std::string BuildCleanupBatch(const CleanupBatch& batch) {
  std::string text;
  auto line = [&text](const std::string& content) { text += content + "\n"; };
  std::vector<size_t> roles;
  for (size_t role = 0; role < batch.pids.size(); ++role) {
    if (role == 0 || batch.pids[role] != 0) roles.push_back(role);
  }

  for (size_t role : roles) line("SET " + PidVariable(role) + "=TRUE");
  line(":again");
  for (size_t role : roles) {
    line("IF %" + PidVariable(role) + "%==TRUE (");
    line("TASKLIST /FI \"PID eq " + std::to_string(batch.pids[role]) + "\" | FIND /c /i \".exe\"");
    line("IF ERRORLEVEL 1 SET " + PidVariable(role) + "=FALSE");
    line(")");
  }
  // About a second between two looks.
  line("ping -n 2 127.0.0.1");
  for (size_t role : roles) line("IF %" + PidVariable(role) + "%==TRUE GOTO :again");

  auto add_path_line = [&line](const char* command, const base::FilePath& path) {
    const std::optional<std::string> quoted = QuoteBatchPath(path);
    if (!quoted) {
      LOG(WARNING) << "Left out of the cleanup batch, which cannot name it: " << path;
      return;
    }
    line(command + *quoted);
  };
  for (const base::FilePath& file : batch.files) add_path_line("del ", file);
  // A folder can only go once its sub-folders have gone: deepest first.
  for (auto folder = batch.folders.rbegin(); folder != batch.folders.rend(); ++folder)
    add_path_line("rmdir ", base::FilePath(*folder));
  line("del %0");
  return text;
}

std::optional<CleanupBatch> ParseCleanupBatch(std::string_view text) {
  CleanupBatch batch;
  std::optional<size_t> role;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Only the lines that carry values are read here; the comparison with
    // the batch built from them below checks every other line.
    if (line.starts_with("IF %PID") && line.ends_with("_RUNNING%==TRUE (") && line.size() > 8) {
      role = static_cast<size_t>(line[7] - '1');
    } else if (line.starts_with(kTaskListStart)) {
      unsigned pid = 0;
      const std::string_view rest = line.substr(kTaskListStart.size());
      const size_t digits = rest.find('"');
      if (!role || *role >= batch.pids.size() || digits == std::string_view::npos ||
          !base::StringToUint(rest.substr(0, digits), &pid)) {
        return std::nullopt;
      }
      batch.pids[*role] = pid;
    } else if (line.starts_with(kDeleteFile) && line != "del %0") {
      const std::optional<base::FilePath> file = UnquoteBatchPath(line.substr(kDeleteFile.size()));
      if (!file) return std::nullopt;
      batch.files.push_back(*file);
    } else if (line.starts_with(kRemoveFolder)) {
      const std::optional<base::FilePath> folder =
          UnquoteBatchPath(line.substr(kRemoveFolder.size()));
      if (!folder) return std::nullopt;
      batch.folders.insert(folder->value());
    }
  }
  if (BuildCleanupBatch(batch) != text) return std::nullopt;
  return batch;
}

bool StartCleanupBatch(const base::FilePath& batch_file) {
  base::LaunchOptions options;
  options.start_hidden = true;
  base::PathService::Get(base::DIR_SYSTEM, &options.current_directory);
  return base::LaunchProcess(base::CommandLine(batch_file), options).IsValid();
}

bool StartCleanupBatchAsAdministrator(CleanupBatch batch, const base::FilePath& batch_file) {
  // What runs is the copy; the folder's own file goes with the rest.
  batch.files.push_back(batch_file);
  const std::optional<base::FilePath> copy = WriteAdministratorsOnlyFile(BuildCleanupBatch(batch));
  if (!copy) return false;
  LOG(INFO) << "Starting the cleanup batch of " << batch_file.DirName() << " as " << *copy;
  return StartCleanupBatch(*copy);
}

}  // namespace installer
