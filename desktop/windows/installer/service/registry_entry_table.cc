#include "desktop/windows/installer/service/registry_entry_table.h"

#include "desktop/common/branding/streams.h"

namespace installer {

namespace {

constexpr base::win::Version kXp = base::win::VERSION_XP;
constexpr base::win::Version kVista = base::win::VERSION_VISTA;
constexpr base::win::Version kWin10 = base::win::VERSION_WIN10;
constexpr RegistryRowRoot kAnyRoot = RegistryRowRoot::kAny;
constexpr RegistryRowRoot kCurrentUserOnly = RegistryRowRoot::kCurrentUser;
constexpr RegistryRowRoot kLocalMachineOnly = RegistryRowRoot::kLocalMachine;
constexpr size_t kBrowserClassRowCount = 8;

// clang-format off
// Fields: key, value name (null: the default value), type, data, lowest
// Windows, root, lowest stream, clean-up depth, view. The uninstall entry
// lives in the 32-bit view, where the system's list of programs reads it.
// The first kBrowserClassRowCount rows are the ProgID class.
constexpr RegistryEntryTemplate kRegistryEntryTable[] = {
    {L"Software\\Classes\\{ProgID}", L"FriendlyTypeName", REG_SZ, {.text = L"{Product} Web Document"}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Classes\\{ProgID}", L"URL Protocol", REG_SZ, {.text = L""}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Classes\\{ProgID}\\DefaultIcon", nullptr, REG_SZ, {.text = L"{InstallFolder}\\Starter.exe,0"}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Classes\\{ProgID}\\shell\\open\\command", nullptr, REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\" -noautoupdate -- \"%1\""}, kXp, kAnyRoot, 0, 2, 0},
    {L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec", nullptr, kRegDeleteKey, {}, kXp, kLocalMachineOnly, 0, 0, 0},
    {L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec", nullptr, REG_SZ, {.text = L""}, kXp, kCurrentUserOnly, 0, 2, 0},
    {L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec\\Application", nullptr, REG_SZ, {.text = L""}, kXp, kCurrentUserOnly, 0, 1, 0},
    {L"Software\\Classes\\{ProgID}\\shell\\open\\ddeexec\\Topic", nullptr, REG_SZ, {.text = L""}, kXp, kCurrentUserOnly, 0, 1, 0},
    {L"Software\\Classes\\.tkx", nullptr, REG_SZ, {.text = L"{ProgID}.Extension"}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Classes\\.tkx\\OpenWithProgIDs", L"{ProgID}", REG_NONE, {}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Classes\\.trdownload\\OpenWithProgIDs", L"{ProgID}", REG_NONE, {}, kXp, kAnyRoot, 0, 0, 0},
    {L"Software\\Classes\\.htm\\OpenWithProgIDs", L"{ProgID}", REG_NONE, {}, kXp, kAnyRoot, 0, 0, 0},
    {L"Software\\Classes\\.html\\OpenWithProgIDs", L"{ProgID}", REG_NONE, {}, kXp, kAnyRoot, 0, 0, 0},
    {L"Software\\Classes\\.pdf\\OpenWithProgIDs", L"{ProgID}", REG_NONE, {}, kXp, kAnyRoot, 0, 0, 0},
    {L"Software\\Classes\\.shtml\\OpenWithProgIDs", L"{ProgID}", REG_NONE, {}, kXp, kAnyRoot, 0, 0, 0},
    {L"Software\\Classes\\.xht\\OpenWithProgIDs", L"{ProgID}", REG_NONE, {}, kXp, kAnyRoot, 0, 0, 0},
    {L"Software\\Classes\\.xhtml\\OpenWithProgIDs", L"{ProgID}", REG_NONE, {}, kXp, kAnyRoot, 0, 0, 0},
    {L"Software\\Classes\\Applications\\{Executable}\\shell\\open\\command", nullptr, REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\" \"%1\""}, kXp, kAnyRoot, branding::kStreamSteady, 4, 0},
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\{Executable}", nullptr, REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\""}, kXp, kAnyRoot, branding::kStreamSteady, 0, 0},
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\{Executable}", L"Path", REG_SZ, {.text = L"\"{InstallFolder}\""}, kXp, kAnyRoot, branding::kStreamSteady, 0, 0},
    {L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility " L"Assistant\\Persisted", L"{InstallFolder}\\Starter.exe", REG_DWORD, {.number = 32}, kVista, kAnyRoot, 0, 0, 0},
    {L"Software\\RegisteredApplications", L"{Product} {Stream}", REG_SZ, {.text = L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities"}, kVista, kAnyRoot, 0, 0, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}", nullptr, REG_SZ, {.text = L"{Product} {Stream}"}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\DefaultIcon", nullptr, REG_SZ, {.text = L"{InstallFolder}\\Starter.exe,0"}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\InstallInfo", L"ShowIconsCommand", REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\" --showicons"}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\InstallInfo", L"HideIconsCommand", REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\" --hideicons"}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\InstallInfo", L"ReinstallCommand", REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\" --makedefaultbrowser"}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\InstallInfo", L"IconsVisible", REG_DWORD, {.number = 1}, kXp, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\shell\\open\\command", nullptr, REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\""}, kXp, kAnyRoot, 0, 2, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities", L"ApplicationDescription", REG_SZ, {.text = L"A web browser for every day"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities", L"ApplicationIcon", REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\",0"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities", L"ApplicationName", REG_SZ, {.text = L"{Product} {Stream}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".crx", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".htm", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".html", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".nex", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".trdownload", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".pdf", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".shtml", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".xht", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\FileAssociations", L".xhtml", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\Startmenu", L"StartMenuInternet", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", L"http", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", L"https", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", L"ftp", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", L"mailto", REG_SZ, {.text = L"{ProgID}"}, kVista, kAnyRoot, 0, 1, 0},
    {L"Software\\Clients\\StartMenuInternet\\{ProgID}\\Capabilities\\UrlAssociations", L"microsoft-edge", REG_SZ, {.text = L"{ProgID}"}, kWin10, kAnyRoot, 0, 1, 0},
    {kUninstallKeyTemplate, L"DisplayName", REG_SZ, {.text = L"{Product} {Stream} {Version}"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"DisplayIcon", REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\",0"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"DisplayVersion", REG_SZ, {.text = L"{Version}"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"HelpLink", REG_SZ, {.text = L"{HelpURL}"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"InstallLocation", REG_SZ, {.text = L"{InstallFolder}"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"NoModify", REG_DWORD, {.number = 1}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"NoRepair", REG_DWORD, {.number = 1}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"Publisher", REG_SZ, {.text = L"{Company}"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"UninstallString", REG_SZ, {.text = L"\"{InstallFolder}\\Starter.exe\" /uninstall"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"URLInfoAbout", REG_SZ, {.text = L"{CompanyURL}"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
    {kUninstallKeyTemplate, L"URLUpdateInfo", REG_SZ, {.text = L"{DownloadsURL}"}, kXp, kAnyRoot, 0, 1, KEY_WOW64_32KEY},
};
// clang-format on

}  // namespace

const RegistryEntryTemplate kHideFromProgramsAndFeaturesEntry = {
    kUninstallKeyTemplate, L"SystemComponent", REG_DWORD, {.number = 1}, kXp, kAnyRoot, 0, 1,
    KEY_WOW64_32KEY};

std::span<const RegistryEntryTemplate> GetRegistryEntryTable() { return kRegistryEntryTable; }

std::span<const RegistryEntryTemplate> GetBrowserClassRows() {
  return std::span(kRegistryEntryTable).first(kBrowserClassRowCount);
}

}  // namespace installer
