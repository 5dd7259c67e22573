#include "desktop/windows/installer/avro_stats/avro_stats_sender_factory.h"

#include <mutex>
#include <utility>

#include "base/lazy_instance.h"
#include "base/threading/thread_task_runner_handle.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/installer/avro_stats/avro_stats_sender_impl.h"
#include "desktop/windows/installer/avro_stats/stats_message.h"
#include "desktop/windows/installer/avro_stats/stats_serializer.h"
#include "desktop/windows/installer/avro_stats/wininet_stats_transport.h"

namespace installer {

namespace {

class NullAvroStatsSender : public AvroStatsSender {
 public:
  void SetTrafficAllowed(bool allowed) override {}
  void SendAvroMessage(std::unique_ptr<StatsMessage> message) override {}
  void SendPendingAndShutdown(base::OnceClosure done) override {
    base::ThreadTaskRunnerHandle::Get()->PostNonNestableTask(std::move(done));
  }
};

struct SenderHolder {
  std::mutex lock;
  std::unique_ptr<AvroStatsSender> sender;
};
base::LazyInstance<SenderHolder> g_sender;

void InstallSender(std::unique_ptr<AvroStatsSender> sender) {
  SenderHolder& holder = g_sender.Get();
  {
    std::lock_guard<std::mutex> guard(holder.lock);
    holder.sender.swap(sender);
  }
  // The replaced sender drains here, outside the lock.
  sender.reset();
}

}  // namespace

void InitializeAvroStatsSender(std::unique_ptr<StatsSerializer> serializer, int endpoint,
                               int verbosity_limit) {
  std::unique_ptr<AvroStatsSender> sender;
  if (endpoint == kProductionStatsEndpoint) {
    sender = MakeAvroStatsSender(std::move(serializer), branding::kStatsCollectorHost,
                                 kProductionStatsPort, kStatsPath, endpoint, verbosity_limit);
  } else if (endpoint == kTestStatsEndpoint) {
    sender = MakeAvroStatsSender(std::move(serializer), kTestStatsHost, kTestStatsPort, kStatsPath,
                                 endpoint, verbosity_limit);
  } else {
    return;
  }
  InstallSender(std::move(sender));
}

void DisableAvroStatsSender() { InstallSender(std::make_unique<NullAvroStatsSender>()); }

AvroStatsSender* GetAvroStatsSender() {
  static NullAvroStatsSender null_sender;
  SenderHolder& holder = g_sender.Get();
  std::lock_guard<std::mutex> guard(holder.lock);
  return holder.sender ? holder.sender.get() : &null_sender;
}

std::unique_ptr<AvroStatsSender> MakeAvroStatsSender(std::unique_ptr<StatsSerializer> serializer,
                                                     const std::string& host, uint16_t port,
                                                     const std::string& path, int endpoint,
                                                     int verbosity_limit) {
  const bool secure = endpoint == kProductionStatsEndpoint;
  auto transport = std::make_unique<WinInetStatsTransport>(host, port, path, secure);
  auto thread = std::make_unique<NetworkThread>(std::move(serializer), std::move(transport));
  return std::make_unique<AvroStatsSenderImpl>(std::move(thread), verbosity_limit);
}

}  // namespace installer
