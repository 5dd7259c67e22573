// The scan of the Uninstall key for installations of this stream: whether
// there is more than one of them.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/logging.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_entry_table.h"
#include "desktop/windows/installer/settings/settings_impl.h"

namespace installer {

namespace {

// What an uninstall entry of this product looks like.
constexpr wchar_t kUninstallEntryPrefix[] = L"Tarna";
constexpr wchar_t kPublisherPrefix[] = L"Tarna Software";
constexpr wchar_t kDisplayNamePrefix[] = L"Tarna ";
constexpr int kInstallationsForMultipleStreams = 2;

// The stream words that uninstall entries of each stream carry.
struct StreamWord {
  int stream;
  const wchar_t* word;
};
constexpr StreamWord kStreamWords[] = {
    {branding::kStreamVesper, L"vesper"},   {branding::kStreamCrafter, L"Crafter"},
    {branding::kStreamCrafter, L"crafter"}, {branding::kStreamAhead, L"Ahead"},
    {branding::kStreamAhead, L"pilot"},     {branding::kStreamSteady, L"Steady"},
};

bool IsThisStreamsWord(std::wstring_view word) {
  for (const StreamWord& entry : kStreamWords) {
    if (entry.stream == branding::GetChannel() && word == entry.word) return true;
  }
  return false;
}

}  // namespace

void SettingsImpl::CountStreamInstallations() {
  struct Place {
    HKEY root;
    REGSAM view;
  };
  const Place kPlaces[] = {
      {HKEY_CURRENT_USER, 0},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
  };
  const bool is_64_bit_windows =
      base::win::OSInfo::GetInstance().architecture() != base::win::OSInfo::X86_ARCHITECTURE;
  int count = 0;
  for (const Place& place : kPlaces) {
    if (place.view == KEY_WOW64_64KEY && !is_64_bit_windows) continue;
    std::unique_ptr<OsRegistryKey> uninstall = GetOsServices()->OpenRegistryKey(
        place.root, GetUninstallRegistryKey(), KEY_READ | place.view);
    if (!uninstall->IsValid()) continue;
    std::unique_ptr<OsRegistrySubKeyEnumerator> entries = uninstall->GetSubKeys();
    while (std::unique_ptr<OsRegistryKey> entry = entries->Advance()) {
      if (!entry->GetName().starts_with(kUninstallEntryPrefix)) continue;
      std::wstring publisher;
      if (!entry->ReadValue(kUninstallPublisherValue, &publisher)) {
        VLOG(1) << "Cannot read Publisher in an uninstall key";
        continue;
      }
      if (!publisher.starts_with(kPublisherPrefix)) continue;
      std::wstring display_name;
      if (!entry->ReadValue(kUninstallDisplayNameValue, &display_name)) {
        VLOG(1) << "Cannot read Display Name in an uninstall key";
        continue;
      }
      if (!display_name.starts_with(kDisplayNamePrefix)) {
        VLOG(1) << "DisplayName does not start with Tarna";
        continue;
      }
      const size_t word_start = std::size(kDisplayNamePrefix) - 1;
      size_t word_end = display_name.find(L' ', word_start);
      if (word_end == std::wstring::npos) continue;
      if (!IsThisStreamsWord(
              std::wstring_view(display_name).substr(word_start, word_end - word_start)))
        continue;
      VLOG(1) << "Installation of this stream: " << entry->GetName();
      if (++count >= kInstallationsForMultipleStreams) {
        single_stream_installation_ = false;
        return;
      }
    }
  }
}

}  // namespace installer
