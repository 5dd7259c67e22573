#include "desktop/windows/installer/utils/pref_store_pool.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/at_exit.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_reader.h"
#include "base/values.h"
#include "components/prefs/json_pref_store.h"

namespace installer {
namespace {

std::string ReadLocale(const base::FilePath& file) {
  std::string text;
  if (!base::ReadFileToString(file, &text)) return "<no file>";
  std::optional<base::Value> value = base::JSONReader::Read(text);
  std::string locale;
  if (!value || !value->is_dict() || !value->GetDict().GetString("intl.app_locale", &locale))
    return "<no value>";
  return locale;
}

class PrefStorePoolTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.CreateUniqueTempDir()); }

  base::FilePath File() const { return temp_.GetPath().Append(L"installer_prefs.json"); }

  base::ScopedTempDir temp_;
};

TEST_F(PrefStorePoolTest, StoreIsReadWhenOpenedAndWrittenBeforeExitEnds) {
  ASSERT_TRUE(base::WriteFile(File(), R"({"intl": {"app_locale": "nb"}})"));
  {
    base::AtExitManager at_exit;
    std::shared_ptr<JsonPrefStore> store = PrefStorePool::GetInstance()->OpenJsonPrefStore(File());
    const base::Value* locale = nullptr;
    ASSERT_TRUE(store->GetValue("intl.app_locale", &locale));
    EXPECT_EQ("nb", locale->GetString());
    store->SetValue("intl.app_locale", base::Value("de"));
    // Released just before the end of the scope: the write is only queued.
    store.reset();
  }
  EXPECT_EQ("de", ReadLocale(File()));
}

TEST_F(PrefStorePoolTest, MissingFileIsCreatedOnRelease) {
  {
    base::AtExitManager at_exit;
    auto store = PrefStorePool::GetInstance()->OpenJsonPrefStore(File());
    store->SetValue("intl.app_locale", base::Value("fr"));
  }
  EXPECT_EQ("fr", ReadLocale(File()));
}

TEST_F(PrefStorePoolTest, ExitWaitsForStoresStillHeldElsewhere) {
  std::thread holder;
  {
    base::AtExitManager at_exit;
    PrefStorePool::GetInstance()->set_wait_at_exit(true);
    auto store = PrefStorePool::GetInstance()->OpenJsonPrefStore(File());
    store->SetValue("intl.app_locale", base::Value("sv"));
    holder = std::thread([store = std::move(store)]() mutable {
      ::Sleep(300);
      store.reset();
    });
  }
  EXPECT_EQ("sv", ReadLocale(File()));
  holder.join();
}

}  // namespace
}  // namespace installer
