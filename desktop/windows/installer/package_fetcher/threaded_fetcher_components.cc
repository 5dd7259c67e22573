// The fetcher's work after the primary package: the welcome page, then the
// reply's additional components one after the other, each verified and
// placed, and the list of what was placed.
#include <algorithm>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/process/launch.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "common_win32/redirect_rule.h"
#include "common_win32/retry_policy.h"
#include "components/prefs/json_pref_store.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/checksum_checker/checksum_checker.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/package_fetcher/download_signature.h"
#include "desktop/windows/installer/package_fetcher/download_url_reply.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_parts.h"
#include "desktop/windows/installer/package_fetcher/threaded_fetcher.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installer_prefs_keys.h"
#include "desktop/windows/installer/utils/pref_store_pool.h"
#include "desktop/windows/installer/wininet/fetch_statistics.h"
#include "desktop/windows/installer/wininet/response_writer.h"
#include "desktop/windows/installer/wininet/wininet_downloader.h"

namespace installer {
namespace {

// A component is given up after this many failed tries in a row.
constexpr wchar_t kFileUrlPrefix[] = L"file:///";

bool IsPlacedInUnpackFolder(const std::string& type) {
  return type == kComponentTypePartnerContent || type == kComponentTypeDownloadableResource;
}

// The file a "file:///C:/dir/name" URL names.
base::FilePath FileUrlToPath(const std::wstring& url) {
  std::wstring path = url.substr(std::size(kFileUrlPrefix) - 1);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return base::FilePath(path);
}

}  // namespace

void ThreadedFetcher::WriteWelcomeUrlPref() {
  std::string welcome_url;
  if (parsed_reply_ && parsed_reply_->is_dict() &&
      parsed_reply_->GetDict().GetStringWithoutPathExpansion("url_welcome", &welcome_url)) {
    VLOG(1) << "Writing welcome page url pref";
    const base::FilePath path = GetUnpackFolder().Append(kInstallerPrefsIncludeFileName);
    PrefStorePool* pool = PrefStorePool::GetInstance();
    pool->OpenJsonPrefStore(path)->SetValue(kWelcomeUrlPref, base::Value(welcome_url));
    // The backend reads the file once the folder is marked ready.
    pool->WaitForWrites(path);
  }
  StartAdditionalFiles();
}

void ThreadedFetcher::StartAdditionalFiles() {
  if (components_.empty()) return OnPackageReady();
  LOG(INFO) << "We have additional content";
  component_position_ = 0;
  component_retry_count_ = 0;
  placed_files_.clear();
  last_status_ = kFetcherFetchingAdditionalContent;
  ReportStatus(kFetcherFetchingAdditionalContent);
  DownloadAdditionalFile();
}

void ThreadedFetcher::DownloadAdditionalFile() {
  LOG(INFO) << "Preparing to download an additional file";
  const base::DictionaryValue* entry = components_[component_position_].GetIfDict();
  std::string location, type, checksum, filename;
  const base::Value* archive = entry ? entry->Find("archive") : nullptr;
  if (!entry || !entry->GetStringWithoutPathExpansion("location", &location) ||
      !entry->GetStringWithoutPathExpansion("type", &type) || !archive || !archive->is_int() ||
      !entry->GetStringWithoutPathExpansion("checksum", &checksum) ||
      !base::IsStringASCII(checksum)) {
    LOG(ERROR) << "Failed parsing additional file part of JSON reply";
    return NextAdditionalFile();
  }
  // The full package holds the resources already.
  if (type == kComponentTypeDownloadableResource && !minimal_package_ && !skip_primary_package_)
    return NextAdditionalFile();
  const int is_archive = archive->GetInt();
  if (is_archive == 0 && !entry->GetStringWithoutPathExpansion("filename", &filename)) {
    LOG(ERROR) << "Failed parsing additional file part of JSON reply";
    return NextAdditionalFile();
  }

  const base::FilePath temporary = GetUnpackFolder().Append(kAdditionalFileTempName);
  const std::wstring url = base::UTF8ToWide(location);
  common_win32::UrlParts parts;
  if (!common_win32::SplitUrl(url, &parts)) return NextAdditionalFile();

  auto fetched = [filename, is_archive, checksum, type](bool local_copy) {
    return [=](ThreadedFetcher* self) {
      self->OnAdditionalFileFetched(filename, is_archive, checksum, type, local_copy);
    };
  };
  if (parts.scheme == common_win32::UrlScheme::kFile &&
      base::CommandLine::ForCurrentProcess()->HasSwitch(switches::kTestDownloadableResourcesDir)) {
    const base::FilePath source = FileUrlToPath(url);
    const bool copied = base::CopyFile(source, temporary);
    LOG(INFO) << "Copying test additional file " << source.AsUTF8Unsafe() << " "
              << (copied ? "succeeded" : "failed");
    return PostStep(fetched(true));
  }

  auto writer = std::make_unique<FileResponseWriter>();
  if (!writer->Open(temporary)) {
    LOG(ERROR) << "Failed initializing the file to use as download destination";
    return OnPackageReady();
  }
  RecordStatsEvent<FetchingAdditionalFileEvent>(base::Excerpt(location), kStatsLevelDefault);
  if (!StartDownload(url, std::string(), fetched(false), std::move(writer),
                     std::make_unique<SingleFetchStatistics>())) {
    LOG(ERROR) << "Failed downloading additional file";
    NextAdditionalFile();
  }
}

void ThreadedFetcher::OnAdditionalFileFetched(const std::string& filename, int archive,
                                              const std::string& checksum, const std::string& type,
                                              bool local_copy) {
  RecordStatsEvent<AdditionalFileFetchedEvent>(downloader_->GetFetchRecords(), kStatsLevelDefault);
  if (!local_copy && downloader_->state() != kDownloaderCompleted) {
    LOG(ERROR) << "Failed downloading additional component " << type
               << ". Wininet state: " << downloader_->state();
    return RetryAdditionalFile();
  }
  const base::FilePath temporary = GetUnpackFolder().Append(kAdditionalFileTempName);
  std::string actual;
  int length = 0;
  if (!CheckChecksum(temporary, checksum, nullptr, &actual, &length)) {
    LOG(ERROR) << "Bad checksum for additional component " << type << " actual " << actual
               << " expected " << base::Excerpt(checksum) << ", file length " << length;
    return RetryAdditionalFile();
  }

  const base::FilePath target_folder =
      IsPlacedInUnpackFolder(type) ? GetUnpackFolder() : companion_folder_.path();
  if (archive != 0) {
    if (!PlaceArchive(temporary, target_folder, type)) return NextAdditionalFile();
  } else {
    // The name comes from the network: it must stay inside the folder and
    // leave the folder's own files alone.
    base::FilePath destination;
    if (!GetComponentDestination(target_folder, base::UTF8ToWide(filename), &destination)) {
      base::DeleteFile(temporary);
      return NextAdditionalFile();
    }
    if (!IsPlainComponentSignatureAccepted(temporary, base::FilePath::FromUTF8Unsafe(filename))) {
      LOG(ERROR) << "Skipping additional file \"" << filename
                 << "\": a program that its maker did not sign";
      base::DeleteFile(temporary);
      return NextAdditionalFile();
    }
    if (!base::CreateDirectory(destination.DirName()) || !base::Move(temporary, destination)) {
      LOG(ERROR) << "Failed moving additional file into place";
      return NextAdditionalFile();
    }
  }
  component_retry_count_ = 0;
  if (IsPlacedInUnpackFolder(type)) placed_files_.push_back(filename);
  NextAdditionalFile();
}

// Runs a self-extracting component in its folder and checks what it left.
bool ThreadedFetcher::PlaceArchive(const base::FilePath& download,
                                   const base::FilePath& target_folder, const std::string& type) {
  if (!IsDownloadSignatureAccepted(download)) return false;
  RecordStatsEvent<SignatureVerifiedEvent>(kStatsLevelDefault);
  if (!base::CreateDirectory(target_folder)) {
    LOG(ERROR) << "Could not create unpacking folder for additional file";
    return false;
  }
  const base::FilePath sfx = target_folder.Append(base::UTF8ToWide(type) + L"_sfx.exe");
  if (!base::Move(download, sfx)) {
    LOG(ERROR) << "Failed moving additional component SFX into place";
    return false;
  }
  base::LaunchOptions options;
  options.wait = true;
  options.current_directory = target_folder;
  base::Process process = base::LaunchProcess(base::CommandLine(sfx), options);
  if (!process.IsValid()) {
    LOG(ERROR) << "Failed starting SFX archive";
    return false;
  }
  int exit_code = -1;
  if (!process.WaitForExit(&exit_code) || exit_code != 0) {
    LOG(ERROR) << "Failed extracting SFX archive";
    return false;
  }
  const bool accepted = parts_->CheckAdditionalFileVersion(target_folder, base::UTF8ToWide(type));
  if (!accepted) LOG(ERROR) << "Component version didn't pass check";
  base::DeleteFile(sfx);
  return accepted;
}

void ThreadedFetcher::RetryAdditionalFile() {
  base::DeleteFile(GetUnpackFolder().Append(kAdditionalFileTempName));
  // A download that had to be resumed already tried its best.
  if (component_retry_count_++ >= common_win32::kAdditionalFileRetries ||
      downloader_->retry_count() != 0) {
    LOG(INFO) << "Giving up downloading this file";
    return NextAdditionalFile();
  }
  LOG(INFO) << "Retrying additional file download";
  DownloadAdditionalFile();
}

void ThreadedFetcher::NextAdditionalFile() {
  if (++component_position_ < components_.size()) {
    return PostStep([](ThreadedFetcher* self) { self->DownloadAdditionalFile(); });
  }
  if (!AppendToFilesList(GetUnpackFolder(), placed_files_))
    LOG(WARNING) << "Cannot write the list of additional files";
  OnPackageReady();
}

void ThreadedFetcher::AddTestResources() {
  const base::FilePath folder = base::CommandLine::ForCurrentProcess()->GetSwitchValuePath(
      switches::kTestDownloadableResourcesDir);
  if (folder.empty()) return;
  base::FileEnumerator files(folder, true, base::FileEnumerator::FILES);
  for (base::FilePath path = files.Next(); !path.empty(); path = files.Next()) {
    std::string name = base::WideToUTF8(path.value().substr(folder.value().size()));
    if (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.erase(0, 1);
    // Resource names separate folders with '/', as the service's do; the
    // enumeration gives Windows paths.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string bytes;
    if (std::find(needed_resources_.begin(), needed_resources_.end(), name) ==
            needed_resources_.end() ||
        !base::ReadFileToString(path, &bytes)) {
      continue;
    }
    std::wstring location = kFileUrlPrefix + path.value();
    for (wchar_t& c : location) {
      if (c == L'\\') c = L'/';
    }
    base::DictionaryValue resource;
    resource.SetWithoutPathExpansion(
        "checksum", base::Value(ComputeSha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size())));
    resource.SetWithoutPathExpansion("filename", base::Value(name));
    resource.SetWithoutPathExpansion("location", base::Value(base::WideToUTF8(location)));
    resource.SetWithoutPathExpansion("type", base::Value(kComponentTypeDownloadableResource));
    resource.SetWithoutPathExpansion("archive", base::Value(0));
    components_.Append(base::Value(std::move(resource)));
  }
}

}  // namespace installer
