/*
 * Runs real uploads against a small HTTP server on loopback and checks the bytes that arrive, the
 * result and what becomes of the dump. Each test points the process-wide URL at its server through
 * the environment variable, and TearDown restores it. The server handles one connection on its own
 * thread; request() joins that thread before handing out the recorded text, so no lock is needed.
 */
#include "crash_reporter/crash_report_upload.h"

#include <windows.h>
#include <winsock2.h>

#include <memory>
#include <string>
#include <thread>

#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/synchronization/waitable_event.h"
#include "crash_reporter/pending_work_counter.h"
#include "desktop/common/branding/branding_config.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

// A collector on loopback that takes one request and answers it with
// |status|.
class OneRequestServer {
 public:
  explicit OneRequestServer(int status) : status_(status) {
    WSADATA data;
    EXPECT_EQ(0, ::WSAStartup(MAKEWORD(2, 2), &data));
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    // The port is still zero here, so the system picks a free one; getsockname then reads it back
    // for url().
    EXPECT_EQ(0, ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    EXPECT_EQ(0, ::listen(listener_, 1));
    EXPECT_EQ(0, ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size));
    port_ = ::ntohs(address.sin_port);
    // Started last, as Serve uses the listener at once.
    thread_ = std::thread([this] { Serve(); });
  }
  // Closing the listener first makes a pending accept fail, so the join also ends when no client
  // ever connected.
  ~OneRequestServer() {
    ::closesocket(listener_);
    thread_.join();
    ::WSACleanup();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/submit"; }
  // The whole request once it has been answered.
  const std::string& request() {
    thread_.join();
    // An empty thread takes the place of the joined one, because the destructor, or a second call,
    // joins again and joining a finished std::thread object twice throws.
    thread_ = std::thread([] {});
    return request_;
  }

 private:
  void Serve() {
    SOCKET connection = ::accept(listener_, nullptr, nullptr);
    if (connection == INVALID_SOCKET) return;
    char buffer[4096];
    size_t body_start = std::string::npos;
    unsigned length = 0;
    // Reads until the headers are complete, then until the announced body is too. With the blank
    // line found at 100, body_start is 104; a length of 50 keeps the loop going until 154 bytes
    // are in. Without a Content-Length the length stays 0 and the headers suffice.
    while (body_start == std::string::npos || request_.size() < body_start + length) {
      int read = ::recv(connection, buffer, sizeof(buffer), 0);
      if (read <= 0) break;
      request_.append(buffer, read);
      if (body_start != std::string::npos) continue;
      // Searches everything received so far, since the blank line may be split between two reads.
      size_t end = request_.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      body_start = end + 4;
      // Lower-cased so that the field is found however the client spells it. The cut at |end|
      // drops the final line break: if the length is the last header, find returns npos and substr
      // simply runs to the end of the string.
      std::string headers = base::ToLowerASCII(request_.substr(0, end));
      size_t field = headers.find("content-length: ");
      // 16 is the length of "content-length: ". With the field at 30 and the line's end at 49, 49
      // - 30 - 16 leaves 3 digits.
      if (field != std::string::npos)
        base::StringToUint(headers.substr(field + 16, headers.find('\r', field) - field - 16),
                           &length);
    }
    std::string reply = "HTTP/1.1 " + std::to_string(status_) +
                        " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    ::send(connection, reply.data(), static_cast<int>(reply.size()), 0);
    ::shutdown(connection, SD_SEND);
    ::recv(connection, buffer, sizeof(buffer), 0);
    ::closesocket(connection);
  }

  const int status_;
  SOCKET listener_;
  int port_ = 0;
  std::thread thread_;
  // Written by the server thread, read only after it has been joined.
  std::string request_;
};

class CrashReportUploadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    dump_ = temp_.GetPath().Append(L"tarna-crashlog-1-1.dmp");
    // The length is explicit because of the embedded zero; without it the string would end after
    // "MDMP". The line break and dashes resemble the text around a multipart boundary.
    ASSERT_TRUE(base::WriteFile(dump_, std::string("MDMP\0\r\n--", 9)));
  }
  // The URL outlives the fixture, so it is resolved again without the variable; otherwise a later
  // test would inherit this one's collector.
  void TearDown() override {
    env_->UnSetVar(kAlternativeCrashServerUrlVariable);
    ResolveUploadUrl();
  }

  void UseCollector(const std::string& url) {
    ASSERT_TRUE(env_->SetVar(kAlternativeCrashServerUrlVariable, url));
    ResolveUploadUrl();
  }

  static tarna::ParametersMap SomeParameters() {
    tarna::ParametersMap parameters;
    parameters.Set("prod", "TarnaDesktop");
    parameters.Set("ptype", "installer");
    return parameters;
  }

  std::unique_ptr<base::Environment> env_ = base::Environment::Create();
  base::ScopedTempDir temp_;
  base::FilePath dump_;
};

TEST_F(CrashReportUploadTest, TheUrlComesFromTheEnvironmentOrElseTheBranding) {
  env_->UnSetVar(kAlternativeCrashServerUrlVariable);
  ResolveUploadUrl();
  EXPECT_EQ(base::UTF8ToWide(branding::GetBrandingConfig().GetUrl("crashstats_collector")),
            GetUploadUrl());
  EXPECT_FALSE(GetUploadUrl().empty());
  UseCollector("http://127.0.0.1:1/x");
  EXPECT_EQ(L"http://127.0.0.1:1/x", GetUploadUrl());
  UseCollector("");  // Empty counts as unset.
  EXPECT_EQ(base::UTF8ToWide(branding::GetBrandingConfig().GetUrl("crashstats_collector")),
            GetUploadUrl());
}

// Without gzip the body arrives as plain text, so the form fields can be searched for directly.
TEST_F(CrashReportUploadTest, ASynchronousUploadPostsThePlainFormAndDeletesTheDump) {
  OneRequestServer server(200);
  UseCollector(server.url());
  EXPECT_TRUE(UploadCrashReportNow(dump_, SomeParameters(), /*gzip=*/false));
  EXPECT_FALSE(base::PathExists(dump_));
  const std::string& request = server.request();
  EXPECT_TRUE(base::StartsWith(request, "POST /submit HTTP/1.1\r\n")) << request;
  EXPECT_NE(std::string::npos, request.find("Content-Type: multipart/form-data; boundary="));
  EXPECT_EQ(std::string::npos, request.find("Content-Encoding"));
  EXPECT_NE(std::string::npos, request.find("name=\"ptype\"\r\n\r\ninstaller\r\n"));
  EXPECT_NE(std::string::npos,
            request.find("name=\"upload_file_minidump\"; filename=\"tarna-crashlog-1-1.dmp\""));
}

TEST_F(CrashReportUploadTest, ARefusedReportFailsButItsDumpIsStillDeleted) {
  OneRequestServer server(500);
  UseCollector(server.url());
  EXPECT_FALSE(UploadCrashReportNow(dump_, SomeParameters(), /*gzip=*/true));
  EXPECT_FALSE(base::PathExists(dump_));
}

// Reading the dump fails before a transport is created, so the address is never contacted.
TEST_F(CrashReportUploadTest, AMissingDumpIsNotSent) {
  UseCollector("http://127.0.0.1:1/never");
  EXPECT_FALSE(UploadCrashReportNow(temp_.GetPath().Append(L"missing.dmp"), SomeParameters(),
                                    /*gzip=*/false));
}

TEST_F(CrashReportUploadTest, AQueuedReportIsGzippedAndCountedAsPendingWork) {
  OneRequestServer server(200);
  UseCollector(server.url());
  PendingWorkCounter& pending = PendingWorkCounter::GetInstance();
  ASSERT_TRUE(pending.has_event());
  ::ResetEvent(pending.done_event());
  pending.Add();  // Stands for the reporter's parent, so that the count starts at 1.
  base::FilePath kept = temp_.GetPath().Append(L"kept.dmp");
  // Copied before the first upload is queued, since that one deletes the original.
  ASSERT_TRUE(base::CopyFile(dump_, kept));
  // The count goes from 1 to 2 here. The upload's end and the parent's release below may come in
  // either order; the later one brings it to 0 and signals the event.
  ASSERT_TRUE(QueueCrashReport(dump_, SomeParameters(), /*delete_dump=*/true));

  const std::string& request = server.request();
  EXPECT_NE(std::string::npos, request.find("Content-Encoding: gzip\r\n")) << request;
  pending.Release();  // The parent ends; the upload may still be running.
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(pending.done_event(), 30000));
  // Holds without a further wait, because the job is destroyed before its count is released.
  EXPECT_FALSE(base::PathExists(dump_));

  // Keeping the logs keeps the dump.
  OneRequestServer second(200);
  UseCollector(second.url());
  // The second round starts from 0 again. The event is reset before the next upload is queued, so
  // that a signal from the first round cannot satisfy the wait below.
  pending.Add();
  ::ResetEvent(pending.done_event());
  ASSERT_TRUE(QueueCrashReport(kept, SomeParameters(), /*delete_dump=*/false));
  second.request();
  pending.Release();
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), ::WaitForSingleObject(pending.done_event(), 30000));
  EXPECT_TRUE(base::PathExists(kept));
}

}  // namespace

}  // namespace crash_reporter
