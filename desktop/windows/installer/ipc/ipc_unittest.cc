// The sender and the receiver over a real mailslot: in one process, across
// two, and against bytes that no sender of ours would write.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/command_line.h"
#include "base/message_loop/message_loop.h"
#include "base/pickle.h"
#include "base/process/launch.h"
#include "base/run_loop.h"
#include "base/test/child_main.h"
#include "base/test/run_loop_with_timeout.h"
#include "base/threading/platform_thread.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/ipc/installer_message.h"
#include "desktop/windows/installer/ipc/ipc_receiver.h"
#include "desktop/windows/installer/ipc/ipc_sender.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"
#include "desktop/windows/installer/ipc/mailslot_reader.h"

namespace installer {
namespace {

using namespace ipc_message;
using std::chrono_literals::operator""ms;

constexpr char kMailslotSwitch[] = "ipc-test-mailslot";

// One message of every type, as a backend's run might send them.
std::vector<InstallerMessage> EveryType() {
  return {
      StartingNewMainProcess{true},
      TotalSteps{12},
      InstallFolderReady{},
      StepStarting{"CopyFiles"},
      StepFinished{"CopyFiles", 2, 5},
      ImportantEvent{"IPC_FILE_COPY_RETRY"},
      EnteringPhase{3},
      ReturnedToPreviousMainProcess{},
      Error{10, L"C:\\Program Files\\Tarna\\t\u00e4rna.exe", "Cannot copy file"},
      Success{},
  };
}

// A mailslot name of this test's own, with what real folder names carry.
std::wstring UniqueMailslotName() {
  static int serial = 0;
  return InstallerMailslotName(base::FilePath(L"C:\\Program Files\\IPC test " +
                                              std::to_wstring(::GetCurrentProcessId()) + L"\\" +
                                              std::to_wstring(++serial)));
}

// Writes |bytes| as one mailslot message, the way any process could.
void WriteRaw(const std::wstring& name, const std::string& bytes) {
  base::win::ScopedFileHandle mailslot(::CreateFileW(FullMailslotName(name).c_str(), GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(mailslot.is_valid());
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(mailslot.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                          nullptr));
}

std::string Raw(const base::Pickle& pickle) {
  return std::string(static_cast<const char*>(pickle.data()), pickle.size());
}

// Waits for |done| up to |timeout|. A thread stuck in a close cannot be
// cleaned up after, so a time-out ends the test run.
void ExpectDoneInTime(std::future<void>& done, base::TimeDelta timeout) {
  if (done.wait_for(timeout) == std::future_status::ready) return;
  ADD_FAILURE() << "did not end in time";
  std::fflush(stdout);
  ::TerminateProcess(::GetCurrentProcess(), 1);
}

// Collects what arrives on the main thread, decoded as the front end does.
class Collector : public IpcReceiverDelegate {
 public:
  void OnMessageReceived(const base::Pickle& pickle) override {
    ++received_;
    if (auto message = DecodeInstallerMessage(pickle)) messages_.push_back(std::move(*message));
    if (quit_ && messages_.size() >= awaited_) std::move(quit_).Run();
  }

  // Runs the main loop until |count| messages have been read, or the test's
  // time-out passed.
  bool WaitFor(size_t count) {
    if (messages_.size() >= count) return true;
    base::RunLoop run_loop;
    awaited_ = count;
    quit_ = run_loop.QuitClosure();
    const bool done = base::test::RunLoopWithTimeout(run_loop);
    quit_.Reset();
    return done;
  }

  // Whatever arrived, read or dropped.
  int received() const { return received_; }
  const std::vector<InstallerMessage>& messages() const { return messages_; }

 private:
  int received_ = 0;
  std::vector<InstallerMessage> messages_;
  size_t awaited_ = 0;
  base::OnceClosure quit_;
};

class IpcTest : public testing::Test {
 protected:
  void SetUp() override {
    // The mailslot exists once Connect has returned.
    ASSERT_TRUE(receiver_.Connect(name_));
  }

  base::MessageLoop main_loop_;
  const std::wstring name_ = UniqueMailslotName();
  Collector collector_;
  IpcReceiver receiver_{&collector_};
};

TEST_F(IpcTest, EveryTypeArrivesWithItsFieldsInOrder) {
  IpcSender sender;
  ASSERT_TRUE(sender.Connect(name_));
  for (const InstallerMessage& message : EveryType()) sender.Send(message);

  ASSERT_TRUE(collector_.WaitFor(EveryType().size()));
  EXPECT_EQ(collector_.messages(), EveryType());
}

TEST_F(IpcTest, ClosingTheSenderLetsItsQueueGoOutFirst) {
  constexpr int kCount = 200;
  IpcSender sender;
  ASSERT_TRUE(sender.Connect(name_));
  for (int i = 0; i < kCount; ++i) sender.Send(StepStarting{"step " + std::to_string(i)});
  sender.Send(Success{});
  sender.Close();

  ASSERT_TRUE(collector_.WaitFor(kCount + 1));
  ASSERT_EQ(collector_.messages().size(), kCount + 1u);
  EXPECT_EQ(collector_.messages()[kCount - 1], InstallerMessage(StepStarting{"step 199"}));
  EXPECT_EQ(collector_.messages().back(), InstallerMessage(Success{}));
}

TEST_F(IpcTest, TooLongMessagesDoNotHoldUpTheQueue) {
  IpcSender sender;
  ASSERT_TRUE(sender.Connect(name_));
  const std::string long_text(5000, 'x');
  sender.Send(Error{4, L"C:\\Tarna", long_text});
  // A pickle too long for the mailslot, as a caller might build by hand.
  auto too_long = BuildInstallerMessage(InstallerMessageType::kStepStarting);
  too_long->WriteString(long_text);
  sender.Send(std::move(too_long));
  sender.Send(Success{});

  ASSERT_TRUE(collector_.WaitFor(2));
  ASSERT_EQ(collector_.messages().size(), 2u);
  const auto& error = std::get<Error>(collector_.messages()[0]);
  EXPECT_EQ(error.path, L"C:\\Tarna");
  EXPECT_GT(error.message.size(), 1900u);
  EXPECT_TRUE(long_text.starts_with(error.message));
  EXPECT_EQ(collector_.messages()[1], InstallerMessage(Success{}));
}

TEST_F(IpcTest, HostileBytesAreDroppedAndReadingGoesOn) {
  std::string wrong_header = Raw(*EncodeInstallerMessage(Success{}));
  wrong_header[0] = 27;
  std::string unknown_type = Raw(*BuildInstallerMessage(InstallerMessageType::kSuccess));
  unknown_type[28] = 10;
  std::string overrunning = Raw(*EncodeInstallerMessage(StepStarting{"name"}));
  overrunning[32] = 0x7F;  // the name's length
  const std::string hostile[] = {
      "\x01",       "abc",        std::string(kMaxInstallerMessageSize, '\xFF'),
      wrong_header, unknown_type, overrunning,
  };
  for (const std::string& bytes : hostile) WriteRaw(name_, bytes);
  WriteRaw(name_, Raw(*EncodeInstallerMessage(TotalSteps{7})));

  ASSERT_TRUE(collector_.WaitFor(1));
  EXPECT_EQ(collector_.received(), static_cast<int>(std::size(hostile)) + 1);
  EXPECT_EQ(collector_.messages(), std::vector<InstallerMessage>{TotalSteps{7}});
}

TEST_F(IpcTest, ReceiverClosesPromptlyWhileItsReadWaits) {
  // The reader has nothing to read, so its read waits for a message that
  // never comes. Closing must not wait with it.
  std::packaged_task<void()> close([this] { receiver_.Close(); });
  std::future<void> closed = close.get_future();
  const auto start = std::chrono::steady_clock::now();
  std::thread closer(std::move(close));
  ExpectDoneInTime(closed, base::test::kTestTimeout);
  closer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10 * MailslotReader::kPollingReadTimeout);
}

// Whoever made the name first would read every report: the second receiver
// is told, not left waiting for messages that never come.
TEST_F(IpcTest, ConnectRefusesAMailslotNameTakenFirst) {
  Collector other;
  IpcReceiver second(&other);
  EXPECT_FALSE(second.Connect(name_));
}

TEST_F(IpcTest, MessagesLeftForAGoneReceiverAreDropped) {
  auto receiver = std::make_unique<IpcReceiver>(&collector_);
  const std::wstring name = UniqueMailslotName();
  ASSERT_TRUE(receiver->Connect(name));
  WriteRaw(name, Raw(*EncodeInstallerMessage(Success{})));
  // Long enough for the IPC thread to have read it and posted it on.
  base::PlatformThread::Sleep(500ms);
  receiver.reset();

  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(collector_.received(), 0);
}

TEST(IpcSenderTest, ClosesInBoundedTimeWhenNobodyReads) {
  // A mailslot that nobody reads fills up, and writes to it stay pending.
  const std::wstring name = UniqueMailslotName();
  base::win::ScopedFileHandle unread(::CreateMailslotW(
      FullMailslotName(name).c_str(), kMaxInstallerMessageSize, MAILSLOT_WAIT_FOREVER, nullptr));
  ASSERT_TRUE(unread.is_valid());
  IpcSender sender;
  ASSERT_TRUE(sender.Connect(name));
  for (int i = 0; i < 1000; ++i) sender.Send(StepStarting{std::string(100, 'x')});

  std::packaged_task<void()> close([&sender] { sender.Close(); });
  std::future<void> closed = close.get_future();
  std::thread closer(std::move(close));
  ExpectDoneInTime(closed, IpcSender::kCloseFlushTimeout + base::test::kTestTimeout);
  closer.join();
}

TEST_F(IpcTest, SenderWithoutMailslotDropsMessagesQuietly) {
  IpcSender sender;
  ASSERT_TRUE(sender.Connect(UniqueMailslotName()));
  for (int i = 0; i < 3; ++i) sender.Send(Success{});
  const auto start = std::chrono::steady_clock::now();
  sender.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, IpcSender::kCloseFlushTimeout);
}

TEST_F(IpcTest, EveryTypeArrivesFromAnotherProcess) {
  base::CommandLine child(base::CommandLine::ForCurrentProcess()->GetProgram());
  child.AppendSwitchNative(kMailslotSwitch, name_);
  base::test::ScopedChildMain child_main("IpcSendEveryType");
  // The messages wait in the mailslot and in this thread's queue until the
  // child has ended; its output tells what went wrong there.
  std::string output;
  int exit_code = -1;
  ASSERT_TRUE(base::GetAppOutputWithExitCode(child, &output, &exit_code, base::test::kTestTimeout))
      << output;
  ASSERT_EQ(exit_code, 0) << output;

  ASSERT_TRUE(collector_.WaitFor(EveryType().size()));
  EXPECT_EQ(collector_.messages(), EveryType());
}

// The other end of the test above: a backend in a process of its own, which
// ends as soon as it has sent.
CHILD_MAIN(IpcSendEveryType) {
  const std::wstring name =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueNative(kMailslotSwitch);
  IpcSender sender;
  if (name.empty() || !sender.Connect(name)) return 1;
  for (const InstallerMessage& message : EveryType()) sender.Send(message);
  return 0;
}

}  // namespace
}  // namespace installer
