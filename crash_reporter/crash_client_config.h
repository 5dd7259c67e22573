// What a crash client of this process tells the crash-reporting machinery:
// the product's name and version, where dumps and crash metrics go, and the
// process id of the crash reporter serving it (which child processes are
// told so that they attach to the same one). Process-wide, created on first
// use and never destroyed; any thread.
#ifndef CRASH_REPORTER_CRASH_CLIENT_CONFIG_H_
#define CRASH_REPORTER_CRASH_CLIENT_CONFIG_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/files/file_path.h"

namespace crash_reporter {

// Names dumps to a folder of the user's choosing, for diagnosing a machine.
inline constexpr char kCrashLogDirVariable[] = "TARNA_CRASH_LOG_DIR";

class CrashClientConfig {
 public:
  struct ProductInfo {
    std::wstring product_name;
    std::wstring version;
    std::wstring special_build;
    std::wstring channel;
  };

  CrashClientConfig(const CrashClientConfig&) = delete;
  CrashClientConfig& operator=(const CrashClientConfig&) = delete;

  static CrashClientConfig& GetInstance();

  ProductInfo GetProductNameAndVersion() const;
  // The folder of kCrashLogDirVariable when set, else DIR_CRASH_DUMPS. False
  // when neither gives one.
  bool GetCrashDumpLocation(base::FilePath* location) const;
  // FILE_CRASH_COUNTS; false when it has no value.
  bool GetCrashMetricsLocation(base::FilePath* location) const;

  // Tells the crash-logging interface of every crash key, chunked as the
  // store keeps them; returns the number of stored values they may take.
  size_t RegisterCrashKeys() const;

  // 0 while no reporter serves this process.
  uint32_t crash_reporter_pid() const { return crash_reporter_pid_.load(); }
  void set_crash_reporter_pid(uint32_t pid) { crash_reporter_pid_.store(pid); }

 private:
  CrashClientConfig() = default;

  std::atomic<uint32_t> crash_reporter_pid_{0};
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_CLIENT_CONFIG_H_
