#include "desktop/windows/installer/package_fetcher/download_service.h"

#include <gtest/gtest.h>

#include "base/command_line.h"
#include "base/json/json_reader.h"
#include "base/strings/utf_string_conversions.h"
#include "common_win32/host_allow_list.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/package_fetcher/download_url_reply.h"

namespace installer {
namespace {

std::wstring Autoupdate() {
  return base::UTF8ToWide(branding::GetBrandingConfig().GetUrl("autoupdate"));
}

std::wstring Stream() { return base::UTF8ToWide(branding::GetBuildInfo().GetStream()); }

TEST(DownloadServiceTest, DownloadUrlRequestUrl) {
  base::CommandLine plain = base::CommandLine::FromString(L"setup.exe");
  base::CommandLine internal =
      base::CommandLine::FromString(L"setup.exe --internal-package-server=http://localhost/p?x=1");
  base::CommandLine staging = base::CommandLine::FromString(L"setup.exe --internal-package-server");
  const std::vector<std::string> needed = {"a", "b"};
  struct Case {
    const base::CommandLine* command_line;
    int architecture;
    std::vector<std::string> needed;
    std::wstring url;
  } const cases[] = {
      {&plain, 1, needed,
       Autoupdate() + L"v2/netinstaller/" + Stream() + L"/windows/x64/?additional_files=a,b"},
      {&plain, 0, {}, Autoupdate() + L"v2/netinstaller/" + Stream()},
      {&internal, 1, needed, L"http://localhost/p?x=1&additional_files=a,b"},
      {&staging,
       0,
       {"a"},
       L"https://download.staging.tarna.example/v2/netinstaller/" + Stream() +
           L"?additional_files=a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildDownloadUrlRequestUrl(*c.command_line, c.architecture, c.needed), c.url);
  }
}

TEST(DownloadServiceTest, PrefDefaultOverridesUrl) {
  EXPECT_EQ(BuildPrefDefaultOverridesUrl(
                base::CommandLine::FromString(L"setup.exe --local-pref-default-overrides-server")),
            L"http://localhost:3001");
  EXPECT_EQ(BuildPrefDefaultOverridesUrl(base::CommandLine::FromString(
                L"setup.exe --local-pref-default-overrides-server=http://127.0.0.1:9/x")),
            L"http://127.0.0.1:9/x");
  EXPECT_EQ(BuildPrefDefaultOverridesUrl(base::CommandLine::FromString(L"setup.exe")),
            Autoupdate() + L"api/prefs/?product=" + base::UTF8ToWide(branding::GetProductName()) +
                L"&version=" + base::UTF8ToWide(branding::GetProductVersion()));
}

TEST(DownloadServiceTest, HostsAreTheMakersAndTheLocalOnes) {
  const std::vector<std::wstring> hosts = GetDownloadServiceHosts();
  for (const wchar_t* host : {L"update.tarna.example", L"localhost", L"127.0.0.1"})
    EXPECT_TRUE(common_win32::IsHostAllowed(host, hosts)) << host;
  for (const wchar_t* host : {L"evillocalhost", L"tarna.example.evil", L"example.com"})
    EXPECT_FALSE(common_win32::IsHostAllowed(host, hosts)) << host;
}

base::DictionaryValue Parse(std::string_view json) {
  std::optional<base::Value> value = base::JSONReader::Read(json);
  EXPECT_TRUE(value && value->is_dict()) << json;
  return value ? value->GetDict().Clone() : base::DictionaryValue();
}

TEST(DownloadUrlReplyTest, TheMinimalPackageOnlyWhenWantedAndWhole) {
  struct Case {
    const char* reply;
    bool minimal_wanted;
    const char* url;
    const char* error;
  } const cases[] = {
      {R"({"installer":"f","installer_checksum":"fc","minimal_installer":"m",
           "minimal_installer_checksum":"mc"})",
       true, "m", ""},
      {R"({"installer":"f","installer_checksum":"fc","minimal_installer":"m",
           "minimal_installer_checksum":"mc"})",
       false, "f", ""},
      {R"({"installer":"f","installer_checksum":"fc","minimal_installer":"m",
           "minimal_installer_checksum":""})",
       true, "f", ""},
      {R"({"installer_checksum":"fc"})", false, "", "Missing full package url"},
      {R"({"installer":1,"installer_checksum":"fc"})", false, "",
       "Full package url is not a string"},
      {R"({"installer":"f"})", false, "", "Missing full package checksum"},
      {R"({"installer":"f","installer_checksum":[]})", false, "",
       "Full package checksum is not a string"},
  };
  for (const Case& c : cases) {
    PrimaryPackage package;
    InstallerError error;
    EXPECT_EQ(ChoosePrimaryPackage(Parse(c.reply), c.minimal_wanted, &package, &error),
              *c.error == '\0')
        << c.reply;
    EXPECT_EQ(error.message, c.error);
    EXPECT_EQ(error.code, *c.error ? kResultPackageFetchFailed : kResultSuccess);
    if (*c.url) {
      EXPECT_EQ(package.url, c.url);
    }
    EXPECT_EQ(package.minimal, std::string(c.url) == "m");
  }
}

TEST(DownloadUrlReplyTest, ComponentsOfThisRun) {
  const base::DictionaryValue reply = Parse(R"({"components":[
      {"type":"companion","filename":"c"}, {"type":"partner_content","filename":"p"},
      {"type":"downloadable_resource","filename":"wanted"},
      {"type":"downloadable_resource","filename":"other"}, {"type":"unknown"}, 7]})");
  const std::vector<std::string> needed = {"wanted"};
  auto filenames = [](const base::ListValue& list) {
    std::vector<std::string> names;
    for (const base::Value& entry : list) {
      std::string name;
      entry.GetDict().GetString("filename", &name);
      names.push_back(name);
    }
    return names;
  };
  EXPECT_EQ(filenames(SelectComponents(reply, false, needed)),
            (std::vector<std::string>{"p", "wanted"}));
  const base::ListValue with_companion = SelectComponents(reply, true, needed);
  EXPECT_EQ(filenames(with_companion), (std::vector<std::string>{"c", "p", "wanted"}));
  EXPECT_TRUE(AllNeededResourcesOffered(with_companion, needed));
  EXPECT_TRUE(AllNeededResourcesOffered(with_companion, {}));
  EXPECT_FALSE(AllNeededResourcesOffered(with_companion, {"wanted", "missing"}));
  EXPECT_TRUE(SelectComponents(Parse("{}"), true, needed).empty());
}

}  // namespace
}  // namespace installer
