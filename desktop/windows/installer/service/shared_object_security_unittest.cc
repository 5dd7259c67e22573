#include "desktop/windows/installer/service/shared_object_security.h"

#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/files/file_path.h"
#include "base/test/child_main.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/engine/installer_engine.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"
#include "desktop/windows/installer/runner/installer_mutex.h"
#include "desktop/windows/installer/runner/main_process_installer_runner_impl.h"
#include "desktop/windows/installer/service/kernel_object_name.h"
#include "desktop/windows/installer/service/object_access_reader.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

TEST(SharedObjectSecurityTest, GrantsTheOpenersRightsToTheUserSystemAndAdministratorsOnly) {
  SharedObjectSecurity security(EVENT_MODIFY_STATE);
  ASSERT_NE(nullptr, security.attributes());
  base::win::ScopedHandle event(::CreateEventW(security.attributes(), FALSE, FALSE, nullptr));
  ASSERT_TRUE(event.is_valid());

  test::ObjectAccess access;
  ASSERT_TRUE(test::ReadObjectAccess(event.get(), SE_KERNEL_OBJECT, EVENT_MODIFY_STATE, &access));
  EXPECT_EQ(static_cast<DWORD>(EVENT_MODIFY_STATE), access.user) << access.ToString();
  EXPECT_EQ(static_cast<DWORD>(EVENT_MODIFY_STATE), access.system) << access.ToString();
  EXPECT_EQ(static_cast<DWORD>(EVENT_MODIFY_STATE), access.administrators) << access.ToString();
  EXPECT_EQ(0u, access.others) << access.ToString();
  EXPECT_TRUE(access.user_may_open);
  // Nothing beyond what was asked for.
  ASSERT_TRUE(test::ReadObjectAccess(event.get(), SE_KERNEL_OBJECT, EVENT_ALL_ACCESS, &access));
  EXPECT_FALSE(access.user_may_open);
}

// The installation's mailslot grants its writers' rights to the user, SYSTEM
// and Administrators, and reading to its user, who made it; it still lets its
// writers in however they ask for writing. (Read from the mailslot's own
// handle: the handle of a writer tells nothing under Wine.)
TEST(SharedObjectSecurityTest, MailslotAdmitsItsReaderAndWriters) {
  SharedObjectSecurity security = MakeMailslotSecurity();
  const std::wstring name = FullMailslotName(L"tarna_installer\\shared object security test");
  base::win::ScopedFileHandle slot(::CreateMailslotW(name.c_str(), 0, 0, security.attributes()));
  ASSERT_TRUE(slot.is_valid()) << ::GetLastError();
  test::ObjectAccess access;
  ASSERT_TRUE(test::ReadObjectAccess(slot.get(), SE_KERNEL_OBJECT, kMailslotWriterAccess, &access));
  EXPECT_EQ(static_cast<DWORD>(kMailslotReaderAccess | kMailslotWriterAccess), access.user)
      << access.ToString();
  EXPECT_EQ(kMailslotWriterAccess, access.system) << access.ToString();
  EXPECT_EQ(kMailslotWriterAccess, access.administrators) << access.ToString();
  EXPECT_EQ(0u, access.others) << access.ToString();
  for (DWORD desired : {DWORD{GENERIC_WRITE}, kMailslotWriterAccess}) {
    base::win::ScopedFileHandle writer(::CreateFileW(name.c_str(), desired,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(writer.is_valid())
        << std::hex << desired << " error " << std::dec << ::GetLastError();
  }
}

// An installation's event that a process of an earlier run of this user still
// holds: its own list gives the user only what the openers ask, so creating it
// again by name (which asks for all access) is refused, and it is opened
// instead, its earlier signal cleared; its mutex likewise. An object of the
// same name that another account made is refused.
TEST(SharedObjectSecurityTest, AnObjectLeftByAnEarlierRunIsUsedAndOneOfAnotherAccountRefused) {
  const std::wstring suffix = std::to_wstring(::GetCurrentProcessId());
  const std::wstring event_name = L"Local\\TarnaSharedObjectTest/event/" + suffix;
  SharedObjectSecurity security(SYNCHRONIZE | EVENT_MODIFY_STATE, SYNCHRONIZE);
  const base::win::ScopedHandle earlier(OpenOrCreateSharedObject(
      SharedObjectKind::kManualResetEvent, event_name, &security, EVENT_MODIFY_STATE));
  ASSERT_TRUE(earlier.is_valid()) << ::GetLastError();
  ASSERT_TRUE(::SetEvent(earlier.get()));
  EXPECT_FALSE(base::win::ScopedHandle(
                   ::CreateEventW(security.attributes(), TRUE, FALSE, event_name.c_str()))
                   .is_valid());

  const base::win::ScopedHandle next(OpenOrCreateSharedObject(SharedObjectKind::kManualResetEvent,
                                                              event_name, &security,
                                                              SYNCHRONIZE | EVENT_MODIFY_STATE));
  ASSERT_TRUE(next.is_valid()) << ::GetLastError();
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(next.get(), 0));

  SharedObjectSecurity mutex_security(MUTEX_ALL_ACCESS, SYNCHRONIZE);
  const std::wstring mutex_name = L"Local\\TarnaSharedObjectTest/mutex/" + suffix;
  const base::win::ScopedHandle first_mutex(OpenOrCreateSharedObject(
      SharedObjectKind::kMutex, mutex_name, &mutex_security, MUTEX_ALL_ACCESS, true));
  const base::win::ScopedHandle second_mutex(OpenOrCreateSharedObject(
      SharedObjectKind::kMutex, mutex_name, &mutex_security, MUTEX_ALL_ACCESS, true));
  EXPECT_TRUE(first_mutex.is_valid() && second_mutex.is_valid());

  // Owned by SYSTEM, and open to everyone: somebody else's all the same.
  const std::wstring planted_name = L"Local\\TarnaSharedObjectTest/planted/" + suffix;
  PSECURITY_DESCRIPTOR planted_descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"O:SYD:(A;;GA;;;WD)", SDDL_REVISION_1, &planted_descriptor, nullptr));
  const base::win::ScopedLocalAlloc owned_planted_descriptor(planted_descriptor);
  SECURITY_ATTRIBUTES planted_attributes = {sizeof(planted_attributes), planted_descriptor, FALSE};
  const base::win::ScopedHandle planted(
      ::CreateEventW(&planted_attributes, TRUE, FALSE, planted_name.c_str()));
  ASSERT_TRUE(planted.is_valid()) << ::GetLastError();
  EXPECT_FALSE(OpenOrCreateSharedObject(SharedObjectKind::kManualResetEvent, planted_name,
                                        &security, EVENT_MODIFY_STATE)
                   .is_valid());
}

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  ::GetEnvironmentVariableW(name, value, MAX_PATH);
  return value;
}

void Describe(const char* name, HANDLE object, DWORD desired) {
  test::ObjectAccess access;
  if (!object || object == INVALID_HANDLE_VALUE) {
    std::printf("%s: cannot open, error %lu\n", name, ::GetLastError());
  } else if (!test::ReadObjectAccess(object, SE_KERNEL_OBJECT, desired, &access)) {
    std::printf("%s: cannot read, error %lu\n", name, ::GetLastError());
  } else {
    std::printf("%s: %s\n", name, access.ToString().c_str());
  }
}

// Run beside an installation whose front end is still there: prints who may
// open the events, the installer mutex and the front end's process, which the
// installation's processes of another account open, as the front end made
// them. The installation folder and the front end's id come in
// TARNA_TEST_INSTALL_FOLDER and TARNA_TEST_FRONT_END_PID.
CHILD_MAIN(DescribeInstallationObjects) {
  const base::FilePath folder(Variable(L"TARNA_TEST_INSTALL_FOLDER"));
  const DWORD front_end = std::wcstoul(Variable(L"TARNA_TEST_FRONT_END_PID").c_str(), nullptr, 10);
  for (const auto& [label, name] : {std::pair{"interruption", kInterruptionEventName},
                                    std::pair{"package-ready", kPackageReadyEventName}}) {
    base::win::ScopedHandle event(
        ::OpenEventW(READ_CONTROL, FALSE, MakeKernelObjectName(name, folder, true).c_str()));
    Describe(label, event.get(), kInstallationEventAccess);
  }
  base::win::ScopedHandle mutex(
      ::OpenMutexW(READ_CONTROL, FALSE, InstallerMutexName(folder).c_str()));
  Describe("installer-mutex", mutex.get(), SYNCHRONIZE);
  base::win::ScopedHandle process(::OpenProcess(READ_CONTROL, FALSE, front_end));
  Describe("front-end", process.get(), kFrontEndProcessAccess);
  std::fflush(stdout);
  return 0;
}

// Run beside an installation: opens its interruption event, once the front
// end has made it, as a backend of it does, and holds it, as a backend of that
// run which has not yet ended would, until the file named in
// TARNA_TEST_RELEASE_FILE appears. Once the file named in
// TARNA_TEST_SIGNAL_FILE (if any) appears, after that run has ended, it
// signals the event, as a run that was cancelled leaves it, and removes that
// file. Prints "holding" once it holds the event.
CHILD_MAIN(HoldInterruptionEvent) {
  const base::FilePath folder(Variable(L"TARNA_TEST_INSTALL_FOLDER"));
  const std::wstring release = Variable(L"TARNA_TEST_RELEASE_FILE");
  const std::wstring signal = Variable(L"TARNA_TEST_SIGNAL_FILE");
  const std::wstring name = MakeKernelObjectName(kInterruptionEventName, folder, true);
  base::win::ScopedHandle event;
  for (int i = 0; i < 1200 && !event.is_valid(); ++i) {
    event.reset(::OpenEventW(kInstallationEventAccess | kInstallationEventSignalAccess, FALSE,
                             name.c_str()));
    if (!event.is_valid()) ::Sleep(20);
  }
  if (!event.is_valid()) return 1;
  std::printf("holding\n");
  std::fflush(stdout);
  bool signalled = false;
  for (int i = 0; i < 1200 && ::GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES;
       ++i) {
    if (!signalled && !signal.empty() &&
        ::GetFileAttributesW(signal.c_str()) != INVALID_FILE_ATTRIBUTES)
      signalled = ::SetEvent(event.get()) && ::DeleteFileW(signal.c_str());
    ::Sleep(100);
  }
  return 0;
}

}  // namespace
}  // namespace installer
