#include "desktop/windows/installer/service/installation_status_loader.h"

#include <atomic>

#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

namespace {

std::atomic<InstallationStatusLoaderFactory> g_factory{nullptr};

}  // namespace

std::unique_ptr<InstallationStatusLoader> CreateInstallationStatusLoader() {
  InstallationStatusLoaderFactory factory = g_factory.load();
  return factory ? factory() : nullptr;
}

InstallationStatusLoaderFactory SetInstallationStatusLoaderFactory(
    InstallationStatusLoaderFactory factory) {
  return g_factory.exchange(factory);
}

}  // namespace installer
