#include "base/at_exit.h"

#include <gtest/gtest.h>

#include <string>

#include "base/lazy_instance.h"

namespace base {
namespace {

void AppendTag(void* log) { static_cast<std::string*>(log)->append("c"); }

TEST(AtExitManagerTest, RunsLastRegisteredFirstIncludingWorkRegisteredWhileRunning) {
  std::string log;
  {
    AtExitManager scope;
    AtExitManager::RegisterTask([&log] { log += "1"; });
    AtExitManager::RegisterCallback(&AppendTag, &log);
    AtExitManager::RegisterTask([&log] {
      log += "3";
      AtExitManager::RegisterTask([&log] { log += "late"; });
    });
    EXPECT_EQ(log, "");
  }
  EXPECT_EQ(log, "3latec1");
}

TEST(AtExitManagerTest, NestedScopeShadowsTheOuterOne) {
  std::string log;
  {
    AtExitManager outer;
    AtExitManager::RegisterTask([&log] { log += "outer"; });
    {
      AtExitManager inner;
      AtExitManager::RegisterTask([&log] { log += "inner,"; });
    }
    EXPECT_EQ(log, "inner,");
  }
  EXPECT_EQ(log, "inner,outer");
}

struct Counted {
  Counted() { ++constructed; }
  ~Counted() { ++destroyed; }
  static inline int constructed = 0;
  static inline int destroyed = 0;
};

LazyInstance<Counted> g_counted;
LazyInstance<Counted>::Leaky g_leaky_counted;

TEST(LazyInstanceTest, MadeOnceOnFirstUseAndDestroyedAtExitUnlessLeaky) {
  Counted::constructed = Counted::destroyed = 0;
  {
    AtExitManager scope;
    Counted* first = g_counted.Pointer();
    EXPECT_EQ(first, &g_counted.Get());
    g_leaky_counted.Get();
    EXPECT_EQ(Counted::constructed, 2);
  }
  EXPECT_EQ(Counted::destroyed, 1);
  // Used again after its scope ended, it is made anew.
  AtExitManager scope;
  g_counted.Get();
  EXPECT_EQ(Counted::constructed, 3);
}

}  // namespace
}  // namespace base
