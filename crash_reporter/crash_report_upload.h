// Sends crash reports to the crash collector: one multipart POST of the
// report's parameters and its minidump, gzip-compressed for client reports.
// Client reports are queued to the system thread pool, one work item each,
// and counted as pending work of the reporter until they end; a crashed
// reporter's own report is sent on the calling thread. Failed uploads are
// not retried.
#ifndef CRASH_REPORTER_CRASH_REPORT_UPLOAD_H_
#define CRASH_REPORTER_CRASH_REPORT_UPLOAD_H_

#include <string>

#include "base/files/file_path.h"
#include "crash_reporter/parameters_map.h"

namespace crash_reporter {

// Sends reports elsewhere than the branding's collector, e.g. to a
// collector of one's own while diagnosing a machine.
inline constexpr char kAlternativeCrashServerUrlVariable[] = "TARNA_ALTERNATIVE_CRASH_SERVER_URL";
// The form field that holds the minidump.
inline constexpr char kMinidumpFieldName[] = "upload_file_minidump";

// One report on its way. Destroying it deletes the dump when
// |delete_dump| is set, whether or not the upload succeeded.
struct CrashReportJob {
  CrashReportJob(tarna::ParametersMap parameters, base::FilePath dump_path, bool gzip,
                 bool delete_dump);
  CrashReportJob(const CrashReportJob&) = delete;
  CrashReportJob& operator=(const CrashReportJob&) = delete;
  ~CrashReportJob();

  tarna::ParametersMap parameters;
  base::FilePath dump_path;
  bool gzip;
  bool delete_dump;
};

// Sets the process-wide upload URL: kAlternativeCrashServerUrlVariable when
// it is not empty, else the branding's "crashstats_collector". Called before
// any report is sent.
void ResolveUploadUrl();
// The URL that ResolveUploadUrl set; empty before.
std::wstring GetUploadUrl();

// Uploads the report on a thread-pool thread (gzip on) and then deletes the
// dump when |delete_dump| is set. False when the work could not be queued;
// the dump is then already dealt with.
bool QueueCrashReport(const base::FilePath& dump_path, tarna::ParametersMap parameters,
                      bool delete_dump);

// Uploads the report now and deletes the dump. The upload's result.
bool UploadCrashReportNow(const base::FilePath& dump_path, tarna::ParametersMap parameters,
                          bool gzip);

// One POST of |job| to the upload URL; whether the collector accepted it.
bool UploadCrashReport(const CrashReportJob& job);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_REPORT_UPLOAD_H_
