#include "desktop/windows/installer/common/product_distribution.h"

#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/branding_config.h"

namespace installer {

namespace {

constexpr wchar_t kDisplayNameSuffix[] = L" Internet Browser";

}  // namespace

ProductDistribution* ProductDistribution::GetDistribution() {
  // Never destroyed: threads still running at exit may ask it.
  static ProductDistribution* const distribution = new ProductDistribution();
  return distribution;
}

std::wstring ProductDistribution::GetDisplayName() const {
  return base::UTF8ToWide(branding::GetVisibleProductName()) + kDisplayNameSuffix;
}

}  // namespace installer
