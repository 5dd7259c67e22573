#include "desktop/windows/l10n_handler/resource_l10n_handler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace l10n {
namespace {

// A list for the choices below, shorter than the host's.
const std::vector<std::wstring> kSomeLanguages = {L"en", L"de", L"ru", L"ja", L"pt-br"};

// Has a language id but no table in the host.
constexpr wchar_t kUnofferedLanguage[] = L"gu";

TEST(LanguageTagToLangIdTest, MapsTagsIgnoringCase) {
  struct Case {
    const wchar_t* tag;
    LANGID expected;
  } cases[] = {
      {L"en", 0x0409},      {L"EN-gb", 0x0809}, {L"pt-BR", 0x0416}, {L"pt-pt", 0x0816},
      {L"no", 0x0414},      {L"nb", 0x0414},    {L"fil", 0x0464},   {L"es-419", 0x080A},
      {L"neutral", 0x0000}, {L"", 0x0000},      {L"en-us", 0x0000}, {L"english", 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageTagToLangId(c.tag), c.expected) << c.tag;
}

TEST(ChooseLanguageTest, Choices) {
  struct Case {
    const wchar_t* requested;
    std::vector<std::wstring> available;
    std::vector<std::wstring> preferred;
    const wchar_t* expected;
  } cases[] = {
      // The request itself, spelt as the list spells it.
      {L"de", kSomeLanguages, {L"ja-JP"}, L"de"},
      {L"PT-BR", kSomeLanguages, {}, L"pt-br"},
      // ISO 639 codes that the tables name otherwise.
      {L"no", {L"en", L"nb"}, {}, L"nb"},
      {L"tl", {L"en", L"fil"}, {}, L"fil"},
      {L"pt", {L"en", L"pt-PT"}, {}, L"pt-PT"},
      // Not offered: the preferred languages in order, each as it stands and
      // then adjusted.
      {L"pt", kSomeLanguages, {L"ja-JP"}, L"ja"},
      {L"fr", kSomeLanguages, {L"it-IT", L"ru-RU", L"de-DE"}, L"ru"},
      {L"fr", kSomeLanguages, {L"pt-BR"}, L"pt-br"},
      {L"", {L"en", L"es-419"}, {L"es-MX"}, L"es-419"},
      {L"", {L"en", L"es", L"es-419"}, {L"es-ES"}, L"es"},
      {L"", {L"en", L"zh-CN", L"zh-TW"}, {L"zh-HK"}, L"zh-TW"},
      {L"", {L"en", L"zh-CN", L"zh-TW"}, {L"zh-SG"}, L"zh-CN"},
      {L"", {L"en-GB", L"en-US"}, {L"en-AU"}, L"en-GB"},
      {L"", {L"en-GB", L"en-US"}, {L"en-IE"}, L"en-US"},
      {L"", {L"en", L"nb"}, {L"no-NO"}, L"nb"},
      {L"", {L"en", L"fil"}, {L"fil-PH"}, L"fil"},
      // A '-' in first place does not split off a region.
      {L"", {L"ru", L"de"}, {L"-de"}, L"en"},
      // Nothing fits: English, even where the host does not offer it.
      {L"xx", kSomeLanguages, {}, L"en"},
      {L"xx", {L"de"}, {L"fr-FR"}, L"en"},
      // Text that is not ASCII is never taken, even where the list has it.
      {L"d\u00e9", {L"d\u00e9", L"de"}, {L"d\u00e9"}, L"en"},
      // An empty request matches an empty line of the list, and only that.
      {L"", {L"en", L""}, {L"de-DE"}, L""},
      {L"", kSomeLanguages, {L"de-DE"}, L"de"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseLanguage(c.requested, c.available, c.preferred), c.expected)
        << "'" << c.requested << "' preferring "
        << (c.preferred.empty() ? L"nothing" : c.preferred.front());
  }
}

TEST(ResourceL10nHandlerTest, ChosenLanguageSelectsItsTable) {
  ResourceL10nHandler handler;
  EXPECT_EQ(handler.GetLanguageId(), 0);
  EXPECT_EQ(handler.GetAvailableLanguages().front(), L"en");

  EXPECT_EQ(handler.SetLanguage(L"de"), L"de");
  EXPECT_EQ(handler.GetLanguageId(), 0x0407);
  EXPECT_EQ(handler.GetString(IDS_CANCEL, {}), L"Abbrechen");

  EXPECT_EQ(handler.SetLanguage(L"JA"), L"ja");
  EXPECT_EQ(handler.GetLanguageId(), 0x0411);
  EXPECT_EQ(handler.GetString(IDS_LANGUAGE_NAME, {}), L"\u65e5\u672c\u8a9e");
  // The language of the run stays when another one is asked for by tag.
  EXPECT_EQ(handler.GetStringForLanguage(L"pt-BR", IDS_CANCEL), L"Cancelar");
  EXPECT_EQ(handler.GetLanguageId(), 0x0411);
}

TEST(ResourceL10nHandlerTest, UnofferedLanguageEndsOnAnOfferedOne) {
  // Which one depends on the machine's preferred languages; it is always one
  // whose table exists.
  ResourceL10nHandler handler;
  std::wstring chosen = handler.SetLanguage(kUnofferedLanguage);
  std::vector<std::wstring> offered = handler.GetAvailableLanguages();
  EXPECT_TRUE(std::find(offered.begin(), offered.end(), chosen) != offered.end()) << chosen;
  EXPECT_EQ(handler.GetLanguageId(), LanguageTagToLangId(chosen));
  EXPECT_FALSE(handler.GetString(IDS_OK, {}).empty());
}

TEST(ResourceL10nHandlerTest, SubstitutesPlaceholders) {
  ResourceL10nHandler handler;
  handler.SetLanguage(L"en");
  EXPECT_EQ(handler.GetString(IDS_FOLDER_NOT_CREATED, {}), L"The folder $1 could not be created.");
  EXPECT_EQ(handler.GetString(IDS_FOLDER_NOT_CREATED, {L"C:\\Tarna"}),
            L"The folder C:\\Tarna could not be created.");
  EXPECT_EQ(handler.GetString(IDS_DRIVE_SPACE_NEEDED, {L"C:", L"120"}),
            L"drive C: (120 MB needed)");
  // Placeholders beyond the substitutions given stay as they are.
  EXPECT_EQ(handler.GetString(IDS_DRIVE_SPACE_NEEDED, {L"C:"}), L"drive C: ($2 MB needed)");
}

TEST(ResourceL10nHandlerTest, MissingStringIsEmptyWithoutFallback) {
  ResourceL10nHandler handler;
  handler.SetLanguage(L"de");
  // Ids next to the installer's, in the same block and in the next one.
  EXPECT_EQ(handler.GetString(IDS_FIRST_INSTALLER_STRING - 1, {}), L"");
  EXPECT_EQ(handler.GetString(IDS_LAST_INSTALLER_STRING + 1, {}), L"");
  EXPECT_EQ(handler.GetString(IDS_LAST_INSTALLER_STRING + 16, {}), L"");
  EXPECT_EQ(handler.GetString(-1, {}), L"");
  EXPECT_EQ(handler.GetString(0x10000 + IDS_OK, {}), L"");
  // A language without tables gets nothing, not English.
  EXPECT_EQ(handler.GetStringForLanguage(kUnofferedLanguage, IDS_OK), L"");
}

class FakeL10nHandler : public L10nHandler {
 public:
  static int made;

  std::wstring SetLanguage(std::wstring_view tag) override {
    return L"chosen:" + std::wstring(tag);
  }
  LANGID GetLanguageId() const override { return 0x0407; }
  std::vector<std::wstring> GetAvailableLanguages() const override { return {}; }
  std::wstring GetString(int id, const std::vector<std::wstring>& substitutions) const override {
    std::wstring text = std::to_wstring(id);
    for (const std::wstring& s : substitutions) text += L"|" + s;
    return text;
  }
  std::wstring GetStringForLanguage(std::wstring_view tag, int id) const override { return {}; }
};
int FakeL10nHandler::made = 0;

TEST(L10nHandlerTest, ProcessHandlerComesFromTheFactoryOnce) {
  FakeL10nHandler::made = 0;
  L10nHandlerFactory previous = SetL10nHandlerFactory([]() -> std::unique_ptr<L10nHandler> {
    ++FakeL10nHandler::made;
    return std::make_unique<FakeL10nHandler>();
  });
  EXPECT_EQ(SetLocalizationLanguage(L"de"), L"chosen:de");
  EXPECT_EQ(GetLocalizedString(IDS_OK), L"37001");
  EXPECT_EQ(GetLocalizedString(IDS_COPY_FAILED, L"a"), L"37062|a");
  EXPECT_EQ(GetLocalizedString(IDS_DRIVE_SPACE_NEEDED, L"a", L"b"), L"37072|a|b");
  EXPECT_EQ(&GetL10nHandler(), &GetL10nHandler());
  EXPECT_EQ(FakeL10nHandler::made, 1);

  SetL10nHandlerFactory(previous);
  EXPECT_EQ(SetLocalizationLanguage(L"ru"), L"ru");
  EXPECT_EQ(GetLocalizedString(IDS_CANCEL), L"\u041e\u0442\u043c\u0435\u043d\u0430");
  EXPECT_EQ(FakeL10nHandler::made, 1);
}

}  // namespace
}  // namespace l10n
