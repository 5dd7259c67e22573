#include "crash_reporter/crash_client_config.h"

#include <memory>
#include <vector>

#include "base/environment.h"
#include "base/path_service.h"
#include "base/strings/utf_string_conversions.h"
#include "crash_reporter/crash_keys.h"
#include "crash_reporter/crash_reporter_paths.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"

namespace crash_reporter {

// static
CrashClientConfig& CrashClientConfig::GetInstance() {
  static CrashClientConfig* const instance = new CrashClientConfig();
  return *instance;
}

CrashClientConfig::ProductInfo CrashClientConfig::GetProductNameAndVersion() const {
  return ProductInfo{
      .product_name = base::UTF8ToWide(branding::GetBrandingConfig().GetCrashUploadProductName()),
      .version = base::UTF8ToWide(branding::GetFullVersion()),
      .special_build = std::wstring(),
      .channel = base::UTF8ToWide(branding::GetStreamName()),
  };
}

bool CrashClientConfig::GetCrashDumpLocation(base::FilePath* location) const {
  std::string log_dir;
  if (base::Environment::Create()->GetVar(kCrashLogDirVariable, &log_dir) && !log_dir.empty()) {
    *location = base::FilePath::FromUTF8Unsafe(log_dir);
    return true;
  }
  return base::PathService::Get(DIR_CRASH_DUMPS, location);
}

bool CrashClientConfig::GetCrashMetricsLocation(base::FilePath* location) const {
  return base::PathService::Get(FILE_CRASH_COUNTS, location);
}

size_t CrashClientConfig::RegisterCrashKeys() const {
  const std::vector<CrashKey> keys = AllCrashKeys();
  return base::debug::InitCrashKeys(keys.data(), keys.size(), kCrashKeyChunkLength);
}

}  // namespace crash_reporter
