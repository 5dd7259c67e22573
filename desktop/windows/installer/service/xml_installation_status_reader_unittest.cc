/*
 * Feeds XML install logs to the reader and checks both the status it builds and the text it leaves
 * in GetLastError. One full document pins down trimming, order and field mapping, and a minimal
 * one shows what may be absent. Another mixes file entries that are kept with entries that are
 * left out, and a table of damaged documents expects no status at all. Each test first asserts
 * that COM came up, so a failed initialisation is not mistaken for a parsing error.
 */
#include "desktop/windows/installer/service/xml_installation_status_reader.h"

#include <windows.h>

#include <string>

#include "base/win/scoped_com_initializer.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// A status as the older installers wrote it, with the blanks, line breaks
// and comments a hand-edited file may hold between its elements.
constexpr char kFullStatus[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- written by an older installer -->
<install_log version="51.0.2830.34" copy_only="True" all_users="true" app_id="4711">
  <path subfolder=" 51.0.2830.34 ">
    C:\Program Files\Tarna
  </path>
  <files>
    <file>tarna.exe</file>
    <!-- a comment inside a list -->
    <file> locales\de.pak </file>
  </files>
  <root_files>
    <file>Resources.pri</file>
  </root_files>
  <registry hive="HKLM">
    <key path="Software\Clients\StartMenuInternet\TarnaSteady" clean="1">
      <value name="" type="REG_SZ">
        Tarna Steady
      </value>
      <value name="IconsVisible" type="REG_DWORD">00000001</value>
    </key>
    <key path="Software\Classes\.htm\OpenWithProgIDs" clean="0"/>
  </registry>
  <registry hive="HKCU">
    <key path="Software\Tarna" clean="2"><value name="x" type="REG_SZ">y</value></key>
  </registry>
  <shortcut type="SC_DEST_COMMON_DESKTOP">C:\Users\Public\Desktop\Tarna.lnk</shortcut>
  <shortcut type="SC_DEST_MENU">C:\Menu\Tarna.lnk</shortcut>
  <shortcut type="SC_DEST_QUICK_LAUNCH">C:\Quick\Tarna.lnk</shortcut>
  <components>
    <component><name>companion</name><path> C:\Program Files\Tarna\companion </path></component>
  </components>
</install_log>
)";

class XmlInstallationStatusReaderTest : public testing::Test {
 protected:
  // A null result means the document was refused, and the reason then stands in
  // reader_.GetLastError(). Successful reads may leave a text there too, so tests judge success by
  // the pointer.
  std::unique_ptr<InstallationStatus> Read(std::string_view text) {
    return reader_.Read(text, kStatusSourceLegacyXml);
  }

  // Declared before the reader because members are destroyed in reverse order: COM has to be up
  // before the reader is built and stay up until it is gone.
  base::win::ScopedCOMInitializer com_;
  // One reader serves all Read calls of a test, so GetLastError has to answer for the latest
  // document and not for an earlier one.
  XmlInstallationStatusReader reader_;
};

TEST_F(XmlInstallationStatusReaderTest, ReadsEveryPartOfAFullStatus) {
  ASSERT_TRUE(com_.Succeeded());
  std::unique_ptr<InstallationStatus> status = Read(kFullStatus);
  ASSERT_TRUE(status) << reader_.GetLastError();

  EXPECT_EQ(status->source, kStatusSourceLegacyXml);
  EXPECT_EQ(status->version, "51.0.2830.34");
  // The id stays text although it is all digits here.
  EXPECT_EQ(status->app_id, L"4711");
  EXPECT_TRUE(status->copy_only);
  // Only the exact spelling "True" is true.
  EXPECT_FALSE(status->all_users);
  // The element's text spans three lines in the document. The line breaks and indentation around
  // it go, while the blank inside "Program Files" stays.
  EXPECT_EQ(status->path, base::FilePath(L"C:\\Program Files\\Tarna"));
  // The attribute is written with a blank at either end, so attribute values are trimmed as well
  // as element text.
  EXPECT_EQ(status->subfolder, base::FilePath(L"51.0.2830.34"));
  // Entries keep the document's order, and the comment between them neither ends the list nor
  // becomes an entry.
  EXPECT_EQ(status->files, (std::vector<base::FilePath>{base::FilePath(L"tarna.exe"),
                                                        base::FilePath(L"locales\\de.pak")}));
  EXPECT_EQ(status->root_files, std::vector<base::FilePath>{base::FilePath(L"Resources.pri")});
  // A record holds the clean number, the path and the values, and each value is type, name, data,
  // whereas the XML puts the name before the type. An empty value name is kept, REG_DWORD data
  // stays the text "00000001", and a self-closed key is a key without values.
  EXPECT_EQ(status->hklm_keys,
            (std::vector<RegistryKeyRecord>{
                {1,
                 "Software\\Clients\\StartMenuInternet\\TarnaSteady",
                 {{"REG_SZ", "", "Tarna Steady"}, {"REG_DWORD", "IconsVisible", "00000001"}}},
                {0, "Software\\Classes\\.htm\\OpenWithProgIDs", {}}}));
  // Keys are sorted into two lists by the hive of their enclosing registry element, so the third
  // key of the document is the first one here.
  EXPECT_EQ(status->hkcu_keys,
            (std::vector<RegistryKeyRecord>{{2, "Software\\Tarna", {{"REG_SZ", "x", "y"}}}}));
  EXPECT_EQ(status->desktop_shortcut, base::FilePath(L"C:\\Users\\Public\\Desktop\\Tarna.lnk"));
  EXPECT_EQ(status->start_menu_shortcut, base::FilePath(L"C:\\Menu\\Tarna.lnk"));
  EXPECT_EQ(status->quick_launch_shortcut, base::FilePath(L"C:\\Quick\\Tarna.lnk"));
  EXPECT_EQ(status->components,
            (std::vector<ComponentRecord>{
                {"companion", base::FilePath(L"C:\\Program Files\\Tarna\\companion")}}));
}

// The smallest document the tests accept: the three root attributes without app_id, a path without
// a subfolder, and one file.
TEST_F(XmlInstallationStatusReaderTest, PathAndFilesAloneAreAStatus) {
  ASSERT_TRUE(com_.Succeeded());
  std::unique_ptr<InstallationStatus> status = Read(
      "<install_log version=\"1.0.0.1\" copy_only=\"False\" all_users=\"True\">"
      "<path>C:\\Tarna</path><files><file>tarna.exe</file></files></install_log>");
  ASSERT_TRUE(status) << reader_.GetLastError();
  // "True" is taken here, where the full status wrote "true" and got false.
  EXPECT_TRUE(status->all_users);
  EXPECT_TRUE(status->app_id.empty());
  EXPECT_EQ(status->files, std::vector<base::FilePath>{base::FilePath(L"tarna.exe")});
  EXPECT_TRUE(status->root_files.empty());
  // The missing optional list is noted, though the read succeeds.
  EXPECT_EQ(reader_.GetLastError(), "Cannot proceed to the expected root files list");
}

// A bad entry costs only itself: the read still succeeds and the good entries of the same list
// survive.
TEST_F(XmlInstallationStatusReaderTest, LeavesOutFileEntriesThatReachOutsideTheirFolder) {
  ASSERT_TRUE(com_.Succeeded());
  std::unique_ptr<InstallationStatus> status = Read(
      "<install_log version=\"1\" copy_only=\"False\" all_users=\"False\">"
      "<path subfolder=\"2.0.0.1\">C:\\Tarna</path>"
      "<files><file>..\\..\\Windows\\system32\\kernel32.dll</file><file>tarna.exe</file>"
      "<file>C:\\boot.ini</file><file>\\\\server\\share\\x</file></files>"
      "<root_files><file>Assets\\..\\..\\x</file><file>Resources.pri</file></root_files>"
      "</install_log>");
  ASSERT_TRUE(status) << reader_.GetLastError();
  // Three of the four entries go: one climbs out through "..", one names a drive and one is a
  // network path.
  EXPECT_EQ(status->files, std::vector<base::FilePath>{base::FilePath(L"tarna.exe")});
  // "Assets\..\..\x" begins inside the folder but goes one level down and two up, ending above it,
  // so looking at the first component alone would not catch it.
  EXPECT_EQ(status->root_files, std::vector<base::FilePath>{base::FilePath(L"Resources.pri")});
}

TEST_F(XmlInstallationStatusReaderTest, RefusesBrokenDocumentsWithTheirReason) {
  ASSERT_TRUE(com_.Succeeded());
  constexpr char kHeader[] = "<install_log version=\"1\" copy_only=\"False\" all_users=\"False\">";
  constexpr char kPathAndFiles[] = "<path>C:\\Tarna</path><files><file>a</file></files>";
  // A valid beginning, so that a case built on it can fail only through what is appended.
  const std::string head = std::string(kHeader) + kPathAndFiles;
  // Besides wrong names and values, the cases cover order and emptiness: a registry without keys,
  // a registry between two shortcuts, and a shortcut after the components are all refused. An
  // unknown element after the files is reported against the root files list, the first optional
  // part that could stand there.
  const struct {
    std::string document;
    // Empty where the reason is the text of an earlier step.
    const char* error;
  } kCases[] = {
      {"<status/>", "The root element's name is invalid"},
      {"<install_log copy_only=\"False\" all_users=\"False\"/>",
       "There's no version attribute on the root element"},
      {std::string(kHeader) + "<files/></install_log>", "The path element is not named correctly"},
      {std::string(kHeader) + "<path>C:\\Tarna</path><files>\n</files></install_log>",
       "Cannot proceed to the first file on the list"},
      {head + "<registry hive=\"HKCR\"><key path=\"x\" clean=\"0\"/></registry></install_log>",
       "The hive attribute is not HKLM nor HKCU"},
      {head + "<registry hive=\"HKLM\"><key path=\"x\" clean=\"one\"/></registry></install_log>",
       ""},
      {head + "<registry hive=\"HKLM\"></registry></install_log>", ""},
      {head + "<shortcut type=\"SC_DEST_DESKTOP\">d</shortcut>" +
           "<registry hive=\"HKLM\"><key path=\"x\" clean=\"0\"/></registry>" +
           "<shortcut type=\"SC_DEST_MENU\">m</shortcut></install_log>",
       ""},
      {head + "<shortcut type=\"SC_DEST_TASKBAR\">t</shortcut></install_log>",
       "Invalid shortcut type SC_DEST_TASKBAR"},
      {head + "<shortcut type=\"SC_DEST_MENU\">m</shortcut>" +
           "<components><component><name>c</name><path>p</path></component></components>" +
           "<shortcut type=\"SC_DEST_DESKTOP\">d</shortcut></install_log>",
       "Components are not the last element in status"},
      {head + "<unknown/></install_log>",
       "Invalid element in place of the optional root files list"},
  };
  for (const auto& test : kCases) {
    // Prints the document with a failure, since all cases share the same expectations below.
    SCOPED_TRACE(test.document);
    EXPECT_FALSE(Read(test.document));
    // With an empty error only the refusal is checked, not its wording.
    if (*test.error) {
      EXPECT_EQ(reader_.GetLastError(), test.error);
    }
  }

  EXPECT_FALSE(Read("this is not XML"));
  // The parser's own text follows this prefix, so only the beginning is compared: rfind with
  // position 0 can match at index 0 alone and otherwise yields npos.
  EXPECT_EQ(reader_.GetLastError().rfind(
                "Cannot parse the file as XML: Cannot load the document from string w/err ", 0),
            0u)
      << reader_.GetLastError();
}

}  // namespace
}  // namespace installer
