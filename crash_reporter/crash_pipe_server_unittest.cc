#include "crash_reporter/crash_pipe_server.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/win/scoped_handle.h"
#include "crash_reporter/crash_pipe_protocol.h"
#include "crash_reporter/pipe_io.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

constexpr DWORD kPatienceMs = 10000;
constexpr DWORD kRetryMs = 50;

// Each server of a test gets a name of its own.
std::wstring UniquePipeName() {
  static std::atomic<int> next{0};
  return CrashReporterPipeName(::GetCurrentProcessId()) + L"-test-" +
         std::to_wstring(next.fetch_add(1));
}

base::win::ScopedFileHandle Connect(const std::wstring& name) {
  for (int tries = 0; tries < 50; ++tries) {
    base::win::ScopedFileHandle pipe(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                   nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                                   nullptr));
    if (pipe) {
      DWORD mode = PIPE_READMODE_MESSAGE;
      ::SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr);
      return pipe;
    }
    ::WaitNamedPipeW(name.c_str(), kPatienceMs);
  }
  return base::win::ScopedFileHandle();
}

class CrashPipeServerTest : public testing::Test {
 protected:
  void SetUp() override {
    dumped_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    server_ = std::make_unique<CrashPipeServer>(pipe_name_, nullptr,
                                                [this](const CrashClientInfo& client) {
                                                  seen_ = client;
                                                  ::SetEvent(dumped_.get());
                                                });
    ASSERT_TRUE(server_->Start());
  }

  // Registers this process as a client, as the crash handler does; the
  // reply's handles are ours afterwards.
  bool Register(RegistrationReply* reply) {
    base::win::ScopedFileHandle pipe = Connect(pipe_name_);
    if (!pipe) return false;
    RegistrationRequest request = {kRegisterMessage, 0x1000, 0x2000, 0x3000, 0x4000, 7};
    Acknowledgement acknowledgement = {kAcknowledgeMessage};
    return WritePipeMessage(pipe.get(), request, kPatienceMs) &&
           ReadPipeMessage(pipe.get(), reply, kPatienceMs) && reply->tag == kRegisteredMessage &&
           WritePipeMessage(pipe.get(), acknowledgement, kPatienceMs);
  }

  static HANDLE ToHandle(uint32_t value) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  }

  const std::wstring pipe_name_ = UniquePipeName();
  base::win::ScopedHandle dumped_;
  CrashClientInfo seen_;
  std::unique_ptr<CrashPipeServer> server_;
};

TEST_F(CrashPipeServerTest, ServesARegisteredClientsDumpRequest) {
  RegistrationReply reply = {};
  ASSERT_TRUE(Register(&reply));
  base::win::ScopedHandle request(ToHandle(reply.dump_request_event));
  base::win::ScopedHandle done(ToHandle(reply.dump_done_event));
  base::win::ScopedHandle reporter(ToHandle(reply.reporter_process));
  // The reporter's process handle is a real one: not yet signalled.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(reporter.get(), 0));

  ASSERT_TRUE(::SetEvent(request.get()));
  ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(done.get(), kPatienceMs));
  ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(dumped_.get(), 0));
  // The client is whom the pipe names; the addresses are what it said.
  EXPECT_EQ(::GetCurrentProcessId(), seen_.pid);
  EXPECT_NE(nullptr, seen_.process);
  EXPECT_EQ(0x1000u, seen_.thread_id_address);
  EXPECT_EQ(0x2000u, seen_.exception_pointers_address);
  EXPECT_EQ(0x3000u, seen_.assertion_address);
  EXPECT_EQ(0x4000u, seen_.crash_keys_address);
  EXPECT_EQ(7u, seen_.crash_key_count);
}

// A client that sends the wrong thing, too much, or nothing at all is
// dropped; the next one is served.
TEST_F(CrashPipeServerTest, MalformedAndSilentClientsDoNotStopTheServer) {
  struct Garbage {
    uint32_t words[9];
  };
  {
    base::win::ScopedFileHandle wrong_size = Connect(pipe_name_);
    ASSERT_TRUE(wrong_size);
    ASSERT_TRUE(WritePipeMessage(wrong_size.get(), Garbage{{kRegisterMessage}}, kPatienceMs));
  }
  {
    base::win::ScopedFileHandle wrong_tag = Connect(pipe_name_);
    ASSERT_TRUE(wrong_tag);
    RegistrationRequest request = {0xBAD, 1, 2, 3, 4, 5};
    ASSERT_TRUE(WritePipeMessage(wrong_tag.get(), request, kPatienceMs));
  }
  {
    base::win::ScopedFileHandle too_many_keys = Connect(pipe_name_);
    ASSERT_TRUE(too_many_keys);
    RegistrationRequest request = {kRegisterMessage, 1, 2, 3, 4, 100000};
    ASSERT_TRUE(WritePipeMessage(too_many_keys.get(), request, kPatienceMs));
  }
  // Stays connected and says nothing while the next client waits.
  base::win::ScopedFileHandle silent = Connect(pipe_name_);
  ASSERT_TRUE(silent);

  // The malformed clients count against this process's few slots until the
  // server has read and dropped them, so the next client may have to try
  // again.
  RegistrationReply reply = {};
  const ULONGLONG give_up = ::GetTickCount64() + kPatienceMs;
  bool registered = Register(&reply);
  while (!registered && ::GetTickCount64() < give_up) {
    ::Sleep(kRetryMs);
    registered = Register(&reply);
  }
  ASSERT_TRUE(registered);
  base::win::ScopedHandle request(ToHandle(reply.dump_request_event));
  base::win::ScopedHandle done(ToHandle(reply.dump_done_event));
  base::win::ScopedHandle reporter(ToHandle(reply.reporter_process));
  ASSERT_TRUE(::SetEvent(request.get()));
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(done.get(), kPatienceMs));
}

// A process may hold only a few registrations, however often it asks;
// once one of them is gone (the connection of a client that says nothing
// is dropped after its time-out) it may register again.
TEST_F(CrashPipeServerTest, OneProcessHoldsOnlyAFewSlots) {
  std::vector<base::win::ScopedHandle> handles;
  auto keep = [&handles](const RegistrationReply& reply) {
    for (uint32_t value : {reply.dump_request_event, reply.dump_done_event, reply.reporter_process})
      handles.emplace_back(ToHandle(value));
  };
  for (size_t i = 0; i < CrashPipeServer::kMaxSlotsPerProcess; ++i) {
    RegistrationReply reply = {};
    ASSERT_TRUE(Register(&reply)) << i;
    keep(reply);
  }
  RegistrationReply refused = {};
  EXPECT_FALSE(Register(&refused));
}

// Silent connections of one process take at most its share of the pipe's
// instances; another can connect at once all the same.
TEST_F(CrashPipeServerTest, SilentConnectionsLeaveAnInstanceFree) {
  std::vector<base::win::ScopedFileHandle> silent;
  for (size_t i = 0; i < CrashPipeServer::kPipeInstances - 1; ++i) {
    silent.push_back(Connect(pipe_name_));
    ASSERT_TRUE(silent.back()) << i;
  }
  base::win::ScopedFileHandle next(::CreateFileW(pipe_name_.c_str(), kCrashPipeClientAccess, 0,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(next);
}

TEST_F(CrashPipeServerTest, RefusesASecondServerOnTheSameName) {
  CrashPipeServer squatter(pipe_name_, nullptr, [](const CrashClientInfo&) {});
  EXPECT_FALSE(squatter.Start());
}

}  // namespace
}  // namespace crash_reporter
