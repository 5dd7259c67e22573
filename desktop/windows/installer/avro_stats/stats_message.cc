#include "desktop/windows/installer/avro_stats/stats_message.h"

#include <atomic>
#include <utility>

#include "base/guid.h"
#include "desktop/windows/installer/avro_stats/avro_datum.h"

namespace installer {

namespace {

std::atomic<int32_t> g_last_sequence_number{0};

constexpr uint32_t kValueBranch = 1;

}  // namespace

int64_t ToJavaTime(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

StatsMessage::StatsMessage(std::string event_type)
    : creation_time_(std::chrono::system_clock::now()),
      message_uuid_(base::GenerateGUID()),
      event_type_(std::move(event_type)),
      sequence_number_(g_last_sequence_number.fetch_add(1) + 1) {}

StatsMessage::~StatsMessage() = default;

void StatsMessage::WriteEnvelope(AvroDatum& root) const {
  AvroDatum* installer_event = root.GetChild("installer_event")->SelectBranch(kValueBranch);
  // An unknown symbol leaves the type on the enum's first one.
  installer_event->GetChild("event_type")->SetEnumSymbol(event_type_);
  installer_event->GetChild("message_session_id")->SetInt(sequence_number_);
  WriteDetails(*installer_event);

  root.GetChild("EventTimestamp")->SetLong(ToJavaTime(creation_time_));
  root.GetChild("SentTimestamp")->SetLong(ToJavaTime(std::chrono::system_clock::now()));
  root.FindPath("TSPMessageUUID")->SetString(message_uuid_);
}

}  // namespace installer
