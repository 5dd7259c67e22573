// Facts of the product as it is distributed that Windows shows to the user,
// such as the name of its firewall rules. One process-wide instance, made on
// first use and kept until exit; read-only, so any thread may ask it.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_PRODUCT_DISTRIBUTION_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_PRODUCT_DISTRIBUTION_H_

#include <string>

namespace installer {

class ProductDistribution {
 public:
  static ProductDistribution* GetDistribution();

  ProductDistribution() = default;
  ProductDistribution(const ProductDistribution&) = delete;
  ProductDistribution& operator=(const ProductDistribution&) = delete;
  virtual ~ProductDistribution() = default;

  // "Tarna Internet Browser".
  virtual std::wstring GetDisplayName() const;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_PRODUCT_DISTRIBUTION_H_
