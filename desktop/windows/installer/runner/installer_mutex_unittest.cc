#include "desktop/windows/installer/runner/installer_mutex.h"

#include <windows.h>

#include <thread>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/test/child_main.h"
#include "base/win/scoped_handle.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

constexpr DWORD kPollMilliseconds = 100;
constexpr int kMaxPolls = 600;
constexpr DWORD kBackendStartMilliseconds = 300;

// Stands in for the package's setup.exe of a run that takes its time: it
// works until a file named "release" appears beside it (or a minute has
// passed), and then fails, so that the run rolls back.
CHILD_MAIN(PackageSetupWorksUntilReleased) {
  base::FilePath folder;
  if (!base::PathService::Get(base::DIR_EXE, &folder)) return 2;
  for (int i = 0; i < kMaxPolls && !base::PathExists(folder.Append(L"release")); ++i)
    ::Sleep(kPollMilliseconds);
  return 1;
}

// The front end's thread ends while the backend still works: the mutex
// passes to the backend instead of being abandoned to the next installer,
// which finds it taken.
TEST(InstallerMutexTest, PassesToTheBackendWhenTheFrontEndEnds) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath folder = temp.GetPath().Append(L"Tarna");
  const std::wstring name = InstallerMutexName(folder);

  base::win::ScopedHandle front_end_mutex;
  std::thread front_end([&] {
    front_end_mutex.reset(::CreateMutexW(nullptr, TRUE, name.c_str()));
    QueueForInstallerMutex(folder);
    // The backend starts well before its front end could end.
    ::Sleep(kBackendStartMilliseconds);
  });  // Ends without releasing it.
  front_end.join();
  ASSERT_TRUE(front_end_mutex.is_valid());

  base::win::ScopedHandle next_installer(::CreateMutexW(nullptr, FALSE, name.c_str()));
  ASSERT_TRUE(next_installer.is_valid());
  const DWORD wait = ::WaitForSingleObject(next_installer.get(), 0);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ::ReleaseMutex(next_installer.get());
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), wait);
}

}  // namespace
}  // namespace installer
