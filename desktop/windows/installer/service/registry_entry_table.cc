#include "desktop/windows/installer/service/registry_entry_table.h"

#include <vector>

#include "desktop/common/branding/streams.h"

namespace installer {

namespace {

constexpr base::win::Version kVista = base::win::VERSION_VISTA;
constexpr base::win::Version kWin10 = base::win::VERSION_WIN10;
constexpr RegistryRowRoot kCurrentUserOnly = RegistryRowRoot::kCurrentUser;
constexpr RegistryRowRoot kLocalMachineOnly = RegistryRowRoot::kLocalMachine;

// clang-format off
// Fields left out hold their defaults (registry_entry.h): every Windows,
// root and stream, the default value, only the recorded values cleaned. The
// uninstall entry lives in the 32-bit view, where the system's list of
// programs reads it.
constexpr RegistryEntryTemplate kRegistryEntryTable[] = {
    {.key = L"Software\\Classes\\{ProgID}", .value_name = L"FriendlyTypeName", .type = REG_SZ, .data = {.text = L"{Product} Web Document"}, .clean = 1, .browser_class = true},
    {.key = L"Software\\Classes\\{ProgID}", .value_name = L"URL Protocol", .type = REG_SZ, .data = {.text = L""}, .clean = 1, .browser_class = true},
    {.key = L"Software\\Classes\\{ProgID}\\DefaultIcon", .type = REG_SZ, .data = {.text = kRegisteredStarterIcon.chars}, .clean = 1, .browser_class = true},
    {.key = L"Software\\Classes\\{ProgID}\\shell\\open\\command", .type = REG_SZ, .data = {.text = kQuotedStarter<L" -noautoupdate -- \"%1\"">.chars}, .clean = 2, .browser_class = true},
    {.key = L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec", .type = kRegDeleteKey, .root = kLocalMachineOnly, .browser_class = true},
    {.key = L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec", .type = REG_SZ, .data = {.text = L""}, .root = kCurrentUserOnly, .clean = 2, .browser_class = true},
    {.key = L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec\\Application", .type = REG_SZ, .data = {.text = L""}, .root = kCurrentUserOnly, .clean = 1, .browser_class = true},
    {.key = L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec\\Topic", .type = REG_SZ, .data = {.text = L""}, .root = kCurrentUserOnly, .clean = 1, .browser_class = true},
    {.key = L"Software\\Classes\\.tkx", .type = REG_SZ, .data = {.text = L"{ProgID}.Extension"}, .clean = 1},
    {.key = L"Software\\Classes\\.tkx\\OpenWithProgIDs", .value_name = L"{ProgID}", .type = REG_NONE, .clean = 1},
    {.key = L"Software\\Classes\\.trdownload\\OpenWithProgIDs", .value_name = L"{ProgID}", .type = REG_NONE},
    {.key = L"Software\\Classes\\.htm\\OpenWithProgIDs", .value_name = L"{ProgID}", .type = REG_NONE},
    {.key = L"Software\\Classes\\.html\\OpenWithProgIDs", .value_name = L"{ProgID}", .type = REG_NONE},
    {.key = L"Software\\Classes\\.pdf\\OpenWithProgIDs", .value_name = L"{ProgID}", .type = REG_NONE},
    {.key = L"Software\\Classes\\.shtml\\OpenWithProgIDs", .value_name = L"{ProgID}", .type = REG_NONE},
    {.key = L"Software\\Classes\\.xht\\OpenWithProgIDs", .value_name = L"{ProgID}", .type = REG_NONE},
    {.key = L"Software\\Classes\\.xhtml\\OpenWithProgIDs", .value_name = L"{ProgID}", .type = REG_NONE},
    {.key = L"Software\\Classes\\Applications\\{Executable}\\shell\\open\\command", .type = REG_SZ, .data = {.text = kQuotedStarter<L" \"%1\"">.chars}, .min_stream = branding::kStreamSteady, .clean = 4},
    {.key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\{Executable}", .type = REG_SZ, .data = {.text = kQuotedStarter<L"">.chars}, .min_stream = branding::kStreamSteady},
    {.key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\{Executable}", .value_name = L"Path", .type = REG_SZ, .data = {.text = L"\"{InstallFolder}\""}, .min_stream = branding::kStreamSteady},
    {.key = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility " L"Assistant\\Persisted", .value_name = kRegisteredStarterPath.chars, .type = REG_DWORD, .data = {.number = 32}, .min_windows_version = kVista},
    {.key = L"Software\\RegisteredApplications", .value_name = L"{Product} {Stream}", .type = REG_SZ, .data = {.text = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities"}, .min_windows_version = kVista},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}", .type = REG_SZ, .data = {.text = L"{Product} {Stream}"}, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\DefaultIcon", .type = REG_SZ, .data = {.text = kRegisteredStarterIcon.chars}, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\InstallInfo", .value_name = L"ShowIconsCommand", .type = REG_SZ, .data = {.text = kQuotedStarter<L" --showicons">.chars}, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\InstallInfo", .value_name = L"HideIconsCommand", .type = REG_SZ, .data = {.text = kQuotedStarter<L" --hideicons">.chars}, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\InstallInfo", .value_name = L"ReinstallCommand", .type = REG_SZ, .data = {.text = kQuotedStarter<L" --makedefaultbrowser">.chars}, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\InstallInfo", .value_name = L"IconsVisible", .type = REG_DWORD, .data = {.number = 1}, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\shell\\open\\command", .type = REG_SZ, .data = {.text = kQuotedStarter<L"">.chars}, .clean = 2},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities", .value_name = L"ApplicationDescription", .type = REG_SZ, .data = {.text = L"A web browser for every day"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities", .value_name = L"ApplicationIcon", .type = REG_SZ, .data = {.text = kQuotedStarter<L",0">.chars}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities", .value_name = L"ApplicationName", .type = REG_SZ, .data = {.text = L"{Product} {Stream}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".crx", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".htm", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".html", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".nex", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".trdownload", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".pdf", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".shtml", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".xht", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", .value_name = L".xhtml", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\Startmenu", .value_name = L"StartMenuInternet", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", .value_name = L"http", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", .value_name = L"https", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", .value_name = L"ftp", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", .value_name = L"mailto", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kVista, .clean = 1},
    {.key = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", .value_name = L"microsoft-edge", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .min_windows_version = kWin10, .clean = 1},
    {.key = kUninstallKeyTemplate, .value_name = kUninstallDisplayNameValue, .type = REG_SZ, .data = {.text = L"{Product} {Stream} {Version}"}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = L"DisplayIcon", .type = REG_SZ, .data = {.text = kQuotedStarter<L",0">.chars}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = L"DisplayVersion", .type = REG_SZ, .data = {.text = L"{Version}"}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = L"HelpLink", .type = REG_SZ, .data = {.text = L"{HelpURL}"}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = kUninstallLocationValue, .type = REG_SZ, .data = {.text = L"{InstallFolder}"}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = L"NoModify", .type = REG_DWORD, .data = {.number = 1}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = L"NoRepair", .type = REG_DWORD, .data = {.number = 1}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = kUninstallPublisherValue, .type = REG_SZ, .data = {.text = L"{Company}"}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = kUninstallStringValue, .type = REG_SZ, .data = {.text = kQuotedStarter<L" /uninstall">.chars}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = L"URLInfoAbout", .type = REG_SZ, .data = {.text = L"{CompanyURL}"}, .clean = 1, .view = KEY_WOW64_32KEY},
    {.key = kUninstallKeyTemplate, .value_name = L"URLUpdateInfo", .type = REG_SZ, .data = {.text = L"{DownloadsURL}"}, .clean = 1, .view = KEY_WOW64_32KEY},
};
// clang-format on
static_assert(HoldsOnlyKnownPlaceholders(kRegistryEntryTable));

}  // namespace

const RegistryEntryTemplate kHideFromProgramsAndFeaturesEntry = {.key = kUninstallKeyTemplate,
                                                                 .value_name = L"SystemComponent",
                                                                 .type = REG_DWORD,
                                                                 .data = {.number = 1},
                                                                 .clean = 1,
                                                                 .view = KEY_WOW64_32KEY};

std::span<const RegistryEntryTemplate> GetRegistryEntryTable() { return kRegistryEntryTable; }

std::span<const RegistryEntryTemplate> GetBrowserClassRows() {
  // Kept for the life of the process: the operations made from the rows
  // refer to them until the transaction ends.
  static const std::vector<RegistryEntryTemplate> rows = [] {
    std::vector<RegistryEntryTemplate> class_rows;
    for (const RegistryEntryTemplate& row : kRegistryEntryTable)
      if (row.browser_class) class_rows.push_back(row);
    return class_rows;
  }();
  return rows;
}

}  // namespace installer
