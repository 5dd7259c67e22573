/*
 * Checks the status formats from both sides: statuses written as JSON to a temporary folder and
 * read back, hand-written JSON given straight to the reader, and registry values turned into
 * records. The file tests share a fixture that gives each test its own folder, and compare
 * statuses member by member without the source, which reading changes. The remaining tests need no
 * files. Error texts are compared literally, so rewording a message in the reader means changing
 * the table here too.
 */
#include <windows.h>

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status_reader.h"
#include "desktop/windows/installer/service/json_installation_status_reader.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/status_registry_value.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// Gives the strings, lists and paths distinct content, so that a member lost or swapped on the way
// through the file shows up as a difference. copy_only keeps its default.
InstallationStatus FullStatus() {
  InstallationStatus status(kStatusSourceGenerated);
  status.version = "24.1.0.2000";
  status.app_id = L"1700000000";
  status.all_users = true;
  status.path = base::FilePath(L"C:\\Program Files\\Tarna");
  status.subfolder = base::FilePath(L"24.1.0.2000");
  status.files = {base::FilePath(L"tarna.dll"), base::FilePath(L"locales\\de.pak")};
  status.root_files = {base::FilePath(L"tarna.exe")};
  status.desktop_shortcut = base::FilePath(L"C:\\Users\\Public\\Desktop\\Tarna.lnk");
  status.start_menu_shortcut = base::FilePath(L"C:\\ProgramData\\Menu\\Tarna.lnk");
  status.quick_launch_shortcut = base::FilePath(L"C:\\Quick\\Tarna.lnk");
  // A dot in a component's name must not nest a dictionary.
  status.components = {{"companion.v2", base::FilePath(L"C:\\Program Files\\Tarna\\c")}};
  // The first value has an empty name, which is how a key's default value is recorded; it must
  // come back as an empty name and not count as a missing one.
  status.hklm_keys = {
      {2, "Software\\Tarna", {{"REG_SZ", "", "x"}, {"REG_DWORD", "n", "0000000a"}}}};
  // A key without values must survive as a record with an empty list.
  status.hkcu_keys = {{0, "Software\\Classes\\TarnaHTML", {}}};
  return status;
}

// The source is left out because it differs by design: kStatusSourceGenerated when written, and
// whatever was passed to Read() afterwards. Each member has its own check so that a failure names
// it; a member added to InstallationStatus is compared only once it is added here.
void ExpectEqualIgnoringSource(const InstallationStatus& a, const InstallationStatus& b) {
  EXPECT_EQ(a.copy_only, b.copy_only);
  EXPECT_EQ(a.all_users, b.all_users);
  EXPECT_EQ(a.app_id, b.app_id);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.subfolder, b.subfolder);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.desktop_shortcut, b.desktop_shortcut);
  EXPECT_EQ(a.start_menu_shortcut, b.start_menu_shortcut);
  EXPECT_EQ(a.quick_launch_shortcut, b.quick_launch_shortcut);
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.root_files, b.root_files);
  EXPECT_EQ(a.components, b.components);
  EXPECT_EQ(a.hklm_keys, b.hklm_keys);
  EXPECT_EQ(a.hkcu_keys, b.hkcu_keys);
}

class InstallationStatusFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs with an unset
    // |file_|.
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    file_ = temp_.GetPath().Append(kInstallationStatusFileName);
  }

  // Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one. The result can therefore be null, and callers assert it before use.
  std::unique_ptr<InstallationStatus> ReadBack() {
    std::string text;
    EXPECT_TRUE(base::ReadFileToString(file_, &text));
    auto reader = CreateInstallationStatusReader(kStatusSourcePrimary);
    auto status = reader->Read(text, kStatusSourcePrimary);
    EXPECT_TRUE(status) << reader->GetLastError();
    return status;
  }

  // Owns the folder and deletes it, with the status file inside, when the fixture goes away after
  // each test.
  base::ScopedTempDir temp_;
  base::FilePath file_;
};

TEST_F(InstallationStatusFileTest, FullStatusReadsBackUnchanged) {
  const InstallationStatus written = FullStatus();
  ASSERT_TRUE(JsonInstallationStatusWriter::Write(written, file_));
  auto read = ReadBack();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->source, kStatusSourcePrimary);
  ExpectEqualIgnoringSource(written, *read);

  // A round trip would also pass if writer and reader agreed on a wrong key, so the names are
  // looked up in the raw text as well.
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(file_, &text));
  EXPECT_NE(text.find("\"SC_DEST_COMMON_DESKTOP\""), std::string::npos);
  EXPECT_NE(text.find("\"SC_DEST_COMMON_MENU\""), std::string::npos);
  EXPECT_NE(text.find("\"companion.v2\""), std::string::npos);
}

TEST_F(InstallationStatusFileTest, EmptyStatusHasOnlyTheRequiredKeys) {
  InstallationStatus written(kStatusSourceGenerated);
  written.version = "1.0";
  ASSERT_TRUE(JsonInstallationStatusWriter::Write(written, file_));
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(file_, &text));
  // The exact text pins three things: the keys come in sorted order, "files" and "registry" are
  // written even when empty, and the app id, root files, shortcuts and components are left out
  // when they are empty.
  EXPECT_EQ(text,
            "{\"_all_users\":false,\"_subfolder\":\"\",\"copy_only\":false,\"files\":[],"
            "\"path\":\"\",\"registry\":{},\"version\":\"1.0\"}");
  auto read = ReadBack();
  ASSERT_TRUE(read);
  ExpectEqualIgnoringSource(written, *read);
}

// Serialisation that fails and a file that cannot be replaced are failures,
// and both leave the previous status file whole.
TEST_F(InstallationStatusFileTest, FailedWriteKeepsThePreviousFile) {
  ASSERT_TRUE(JsonInstallationStatusWriter::Write(FullStatus(), file_));
  std::string before;
  ASSERT_TRUE(base::ReadFileToString(file_, &before));

  // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so this version cannot be turned into
  // JSON text.
  InstallationStatus not_utf8 = FullStatus();
  not_utf8.version = "\xff\xfe";
  EXPECT_FALSE(JsonInstallationStatusWriter::Write(not_utf8, file_));

  {
    // Share mode 0 refuses all further opens of the file, for deletion too, so it cannot be
    // replaced while the handle lives. The block closes the handle before the file is read again
    // below.
    base::win::ScopedHandle locked(
        ::CreateFileW(file_.value().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(locked.is_valid());
    InstallationStatus other(kStatusSourceGenerated);
    other.version = "2.0";
    EXPECT_FALSE(JsonInstallationStatusWriter::Write(other, file_));
  }

  std::string after;
  ASSERT_TRUE(base::ReadFileToString(file_, &after));
  EXPECT_EQ(before, after);
}

// The texts are raw strings, so the JSON parser is what decodes the escapes: \t becomes a real tab
// and C:\\T becomes C:\T. The path "  C:\T" with a trailing space and tab comes back as C:\T,
// while the shortcut keeps both its spaces.
TEST(JsonInstallationStatusReaderTest, TrimsPathsButNotShortcuts) {
  JsonInstallationStatusReader reader;
  auto status = reader.Read(
      R"({"version":"1","copy_only":false,"_all_users":false,"path":"  C:\\T \t",)"
      R"("_subfolder":" 1.0 ","files":[" a.dll "],"root_files":["\tb.exe"],"registry":{},)"
      R"("shortcuts":{"SC_DEST_COMMON_DESKTOP":" d.lnk "},"components":{"c":" C:\\c "}})",
      kStatusSourceRecoveredFromOldFiles);
  ASSERT_TRUE(status) << reader.GetLastError();
  EXPECT_EQ(status->source, kStatusSourceRecoveredFromOldFiles);
  EXPECT_EQ(status->path.value(), L"C:\\T");
  EXPECT_EQ(status->subfolder.value(), L"1.0");
  EXPECT_EQ(status->files, std::vector<base::FilePath>{base::FilePath(L"a.dll")});
  EXPECT_EQ(status->root_files, std::vector<base::FilePath>{base::FilePath(L"b.exe")});
  EXPECT_EQ(status->desktop_shortcut.value(), L" d.lnk ");
  ASSERT_EQ(status->components.size(), 1u);
  EXPECT_EQ(status->components[0].path.value(), L"C:\\c");
}

// Each case changes one member of a valid status; the read must fail with the
// given text.
TEST(JsonInstallationStatusReaderTest, RejectsMalformedStatuses) {
  struct Case {
    const char* key;
    const char* json;  // Replaces the member; null removes it.
    const char* error;
  } const kCases[] = {
      {"version", nullptr, "No version information"},
      {"app_id", "5", "Invalid app id type"},
      {"copy_only", "1", "No copy only information"},
      {"_all_users", nullptr, "No all users information"},
      {"path", "[]", "No install path information"},
      {"_subfolder", "{}", "Subfolder not a string"},
      {"files", nullptr, "No files list"},
      {"files", "[1]", "Element on files list is not a string"},
      {"root_files", "\"x\"", "root_files is not a list"},
      {"registry", "[]", "No registry dictionary"},
      {"registry", R"({"HKLM":[5]})", "Registry key not a dictionary"},
      {"registry", R"({"HKCU":[{"clean":0,"values":[]}]})",
       "Registry key dictionary doesn't specify a path"},
      {"registry", R"({"HKLM":[{"path":"k","clean":"0","values":[]}]})",
       "No cleanup information on a registry key"},
      {"registry", R"({"HKLM":[{"path":"k","clean":0}]})", "No values list in a registry key"},
      {"registry", R"({"HKLM":[{"path":"k","clean":0,"values":[{"type":"REG_SZ"}]}]})",
       "No name in a registry key value"},
      {"registry", R"({"HKLM":[{"path":"k","clean":0,"values":[{"name":""}]}]})",
       "No type information on a registry key value"},
      {"shortcuts", "[]", "Shortcuts not a dictionary"},
      {"shortcuts", R"({"SC_DEST_MENU":1})", "Shorcut path is not a string"},
      {"shortcuts", R"({"SC_DEST_TASKBAR":"x"})", "Invalid shortcut type SC_DEST_TASKBAR"},
  };
  // The smallest text the cases start from. As it is valid by itself, the error a case gets can
  // come only from the member it changes.
  const char kValid[] = R"({"version":"1","copy_only":false,"_all_users":false,"path":"C:\\T",)"
                        R"("_subfolder":"1","files":[],"registry":{}})";
  for (const Case& c : kCases) {
    // Parsed afresh for each case, so that one case's change does not reach the next.
    base::DictionaryValue root = base::JSONReader::Read(kValid)->GetDict().Clone();
    if (c.json)
      root.SetWithoutPathExpansion(c.key, *base::JSONReader::Read(c.json));
    else
      root.RemoveWithoutPathExpansion(c.key);
    std::string text;
    ASSERT_TRUE(base::JSONWriter::Write(base::Value(std::move(root)), &text));
    // A new reader per case keeps an explanation left by an earlier failure from satisfying the
    // comparison.
    JsonInstallationStatusReader reader;
    EXPECT_FALSE(reader.Read(text, kStatusSourcePrimary)) << text;
    EXPECT_EQ(reader.GetLastError(), c.error) << text;
  }

  // One reader now serves three reads in a row, since the last check depends on what the second
  // one left behind.
  JsonInstallationStatusReader reader;
  EXPECT_FALSE(reader.Read("{", kStatusSourcePrimary));
  // rfind() with position 0 can match only at the start, so this tests the prefix; the rest of the
  // message is the parser's own.
  EXPECT_EQ(reader.GetLastError().rfind("Cannot parse the file as JSON: ", 0), 0u);
  EXPECT_FALSE(reader.Read("[]", kStatusSourcePrimary));
  EXPECT_EQ(reader.GetLastError(), "The root is not a dictionary");
  // A registry root that is not a list keeps the previous explanation.
  EXPECT_FALSE(
      reader.Read(R"({"version":"1","copy_only":false,"_all_users":false,"path":"p","files":[],)"
                  R"("registry":{"HKLM":3}})",
                  kStatusSourcePrimary));
  EXPECT_EQ(reader.GetLastError(), "The root is not a dictionary");
}

// The first three calls name one key in two spellings and must end in one record that keeps the
// spelling seen first.
TEST(StatusRegistryValueTest, RecordsValuesByKeyIgnoringCase) {
  std::vector<RegistryKeyRecord> keys;
  const wchar_t text[] = L"C:\\T";
  const DWORD one = 1;
  const uint8_t bytes[] = {1, 171, 255};
  const uint8_t zero = 0;
  // sizeof(text) counts the terminating null character too, yet the recorded data must be C:\T
  // without it.
  AddStatusRegistryValue(&keys, L"Software\\Tarna", L"", reinterpret_cast<const uint8_t*>(text),
                         sizeof(text), REG_SZ, 1);
  AddStatusRegistryValue(&keys, L"SOFTWARE\\tarna", L"n", reinterpret_cast<const uint8_t*>(&one),
                         sizeof(one), REG_DWORD, 3);
  // A deleted value must add no entry, and its 9 must not reach the record either: the expected 3
  // comes from the call before it.
  AddStatusRegistryValue(&keys, L"Software\\Tarna", L"n", nullptr, 0, kDeletedRegistryValueType, 9);
  AddStatusRegistryValue(&keys, L"Software\\Other", L"b", bytes, sizeof(bytes), REG_BINARY, 0);
  AddStatusRegistryValue(&keys, L"Software\\Other", L"z", &zero, 1, REG_BINARY, 0);
  AddStatusRegistryValue(&keys, L"Software\\Other", L"m", bytes, sizeof(bytes), REG_MULTI_SZ, 0);

  // Numbers are recorded in hexadecimal: the DWORD 1 as eight digits, 00000001, and the bytes 1,
  // 171 and 255 as 01,ab,ff. The multi-string keeps its type and name but has empty data.
  const std::vector<RegistryKeyRecord> expected = {
      {3, "Software\\Tarna", {{"REG_SZ", "", "C:\\T"}, {"REG_DWORD", "n", "00000001"}}},
      {0,
       "Software\\Other",
       {{"REG_BINARY", "b", "01,ab,ff"}, {"REG_BINARY", "z", "00"}, {"REG_MULTI_SZ", "m", ""}}},
  };
  EXPECT_EQ(keys, expected);
}

TEST(InstallationStatusTest, SourceNamesAndSecondaryAppId) {
  EXPECT_EQ(GetStatusSourceName(kStatusSourceLegacyXmlRecoveredFromOldFiles),
            "legacy_xml_recovered_from_old_files");
  EXPECT_EQ(GetStatusSourceName(kStatusSourceFullyRecovered), "fully_recovered");
  // A number that belongs to no source gives an empty name.
  EXPECT_EQ(GetStatusSourceName(8), "");
  InstallationStatus status;
  status.app_id = L"42";
  // The secondary id is the app id with the character 1 appended, not a sum: 42 gives 421.
  EXPECT_EQ(status.GetSecondaryAppId(), L"421");
}

}  // namespace
}  // namespace installer
