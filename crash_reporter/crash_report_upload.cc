/*
 * Packs a minidump and its parameters into one multipart POST and sends it to the process-wide
 * upload URL. The queued and the immediate route both build a CrashReportJob and end in
 * UploadCrashReport; they differ in who owns the job, a work item or the caller's stack. The job's
 * destructor disposes of the dump, so the file lasts exactly as long as the attempt to send it.
 * ResolveUploadUrl has to run first, because the upload only reads the stored URL.
 */
#include "crash_reporter/crash_report_upload.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/lock.h"
#include "common_win32/redirect_rule.h"
#include "crash_reporter/http_multipart_builder.h"
#include "crash_reporter/http_transport.h"
#include "crash_reporter/pending_work_counter.h"
#include "desktop/common/branding/branding_config.h"

namespace crash_reporter {
namespace {

constexpr char kCollectorUrlName[] = "crashstats_collector";
constexpr char kMinidumpContentType[] = "application/octet-stream";
constexpr char kUploadMethod[] = "POST";
constexpr wchar_t kUserAgentSuffix[] = L" Crash Reporter";

// Written once before the first report, read by every upload thread.
struct UploadUrl {
  base::Lock lock;
  std::wstring url;
};

// Allocated once and never destroyed, so an upload thread still running while the process exits
// can take the lock.
UploadUrl& GetUploadUrlStorage() {
  static UploadUrl* const storage = new UploadUrl();
  return *storage;
}

bool ReadDump(const base::FilePath& path, std::string* content) {
  if (base::ReadFileToString(path, content)) return true;
  LOG(ERROR) << "Cannot read the crash dump " << path;
  return false;
}

DWORD WINAPI RunQueuedUpload(void* context) {
  {
    // The inner block ends the job, and with it the dump, before the pending work is released.
    // Whoever waits for the count to run out then finds the file already dealt with.
    std::unique_ptr<CrashReportJob> job(static_cast<CrashReportJob*>(context));
    UploadCrashReport(*job);
  }
  PendingWorkCounter::GetInstance().Release();
  return 0;
}

}  // namespace

CrashReportJob::CrashReportJob(tarna::ParametersMap parameters, base::FilePath dump_path, bool gzip,
                               bool delete_dump)
    : parameters(std::move(parameters)),
      dump_path(std::move(dump_path)),
      gzip(gzip),
      delete_dump(delete_dump) {}

CrashReportJob::~CrashReportJob() {
  if (delete_dump) base::DeleteFile(dump_path);
}

void ResolveUploadUrl() {
  std::string alternative;
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  const std::string url =
      env->GetVar(kAlternativeCrashServerUrlVariable, &alternative) && !alternative.empty()
          ? alternative
          : branding::GetBrandingConfig().GetUrl(kCollectorUrlName);
  UploadUrl& storage = GetUploadUrlStorage();
  base::AutoLock lock(storage.lock);
  storage.url = base::UTF8ToWide(url);
}

std::wstring GetUploadUrl() {
  UploadUrl& storage = GetUploadUrlStorage();
  // The copy is made under the lock, so the caller's string stays unchanged if the URL is set
  // again.
  base::AutoLock lock(storage.lock);
  return storage.url;
}

bool QueueCrashReport(const base::FilePath& dump_path, tarna::ParametersMap parameters,
                      bool delete_dump) {
  auto job = std::make_unique<CrashReportJob>(std::move(parameters), dump_path, /*gzip=*/true,
                                              delete_dump);
  PendingWorkCounter& pending = PendingWorkCounter::GetInstance();
  // Counted before queueing: the work item may run and release its count before QueueUserWorkItem
  // even returns.
  pending.Add();
  if (::QueueUserWorkItem(&RunQueuedUpload, job.get(), WT_EXECUTELONGFUNCTION)) {
    (void)job.release();  // The work item owns it now.
    return true;
  }
  PLOG(ERROR) << "Cannot queue the upload of " << dump_path;
  // Same order as in RunQueuedUpload: the dump goes first, then the count.
  job.reset();
  pending.Release();
  return false;
}

bool UploadCrashReportNow(const base::FilePath& dump_path, tarna::ParametersMap parameters,
                          bool gzip) {
  CrashReportJob job(std::move(parameters), dump_path, gzip, /*delete_dump=*/true);
  return UploadCrashReport(job);
}

bool UploadCrashReport(const CrashReportJob& job) {
  std::string dump;
  if (!ReadDump(job.dump_path, &dump)) return false;

  HttpMultipartBuilder builder;
  builder.SetGzipEnabled(job.gzip);
  for (const auto& [name, value] : job.parameters.values())
    builder.SetFormData(base::WideToUTF8(name), base::WideToUTF8(value));
  // Only the base name is sent as the file name, not the local directory.
  builder.SetFileAttachment(kMinidumpFieldName, base::WideToUTF8(job.dump_path.BaseName().value()),
                            std::move(dump), kMinidumpContentType);
  std::string body;
  if (!builder.Build(&body)) {
    LOG(ERROR) << "Cannot compress the report of " << job.dump_path;
    return false;
  }

  std::unique_ptr<HttpTransport> transport =
      HttpTransport::Create(base::UTF8ToWide(branding::GetProductName()) + kUserAgentSuffix);
  if (!transport) return false;
  transport->SetMethod(kUploadMethod);
  // One copy serves both the request and the host list, so the two agree even if the URL is set
  // again meanwhile.
  const std::wstring url = GetUploadUrl();
  transport->SetUrl(base::WideToUTF8(url));
  common_win32::UrlParts collector;
  common_win32::SplitUrl(url, &collector);
  transport->SetAllowedHosts(branding::GetCollectorHosts(collector.host));
  // The headers come from the builder that made the body, since they carry its boundary and, with
  // gzip, its encoding.
  for (const auto& [name, value] : builder.GetContentHeaders()) transport->SetHeader(name, value);
  transport->SetBody(std::move(body));
  const bool uploaded = transport->ExecuteSynchronously(nullptr);
  LOG(INFO) << (uploaded ? "Uploaded the crash report " : "Failed to upload the crash report ")
            << job.dump_path;
  return uploaded;
}

}  // namespace crash_reporter
