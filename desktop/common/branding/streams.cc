#include "desktop/common/branding/streams.h"

#include "desktop/common/branding/build_settings.h"

namespace branding {

namespace {

struct StreamName {
  int number;
  const char* name;
};

constexpr StreamName kStreamNames[] = {
    {kStreamVesper, "Vesper"},
    {kStreamCrafter, "Crafter"},
    {kStreamAhead, "Ahead"},
    {kStreamSteady, "Steady"},
};

constexpr const char* FindStreamName(int number) {
  for (const StreamName& stream : kStreamNames) {
    if (stream.number == number) return stream.name;
  }
  return nullptr;
}

static_assert(FindStreamName(kStreamNumber), "TARNA_STREAM_NUMBER names no stream");

}  // namespace

int GetChannel() { return kStreamNumber; }

std::string GetStreamName() { return FindStreamName(kStreamNumber); }

std::string GetCurrentStreamName() { return GetStreamNameByNumber(GetChannel()); }

std::string GetStreamNameByNumber(int number) {
  const char* name = FindStreamName(number);
  return name ? name : GetStreamName();
}

}  // namespace branding
