/*
 * Tests the wire form of installer messages from both ends: exact bytes and round trips for the
 * encoder, and hand-built bytes for what the decoder must accept or drop. Bytes and Decode convert
 * between pickles and plain byte vectors, so a message passes through its raw form as it would
 * between processes. RawMessage builds malformed or shorter messages field by field. The last test
 * feeds texts far over the limit and checks what is left of them.
 */
#include "desktop/windows/installer/ipc/installer_message.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/pickle.h"

namespace installer {
namespace {

using namespace ipc_message;

// The copy starts at the pickle's 4-byte size header, so comparisons cover the header as well as
// the payload.
std::vector<uint8_t> Bytes(const base::Pickle& pickle) {
  const auto* data = static_cast<const uint8_t*>(pickle.data());
  return std::vector<uint8_t>(data, data + pickle.size());
}

// The pickle exists only during the call, and |bytes| outlives it.
std::optional<InstallerMessage> Decode(const std::vector<uint8_t>& bytes) {
  return DecodeInstallerMessage(
      base::Pickle(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Hand-made wire bytes, for what our own encoder would never write.
class RawMessage {
 public:
  // Appends the value in the machine's own byte order, as a pickle does, and returns the object so
  // that calls can be chained.
  RawMessage& Int(int32_t value) {
    Append(&value, sizeof(value));
    return *this;
  }
  // A string field declaring |declared_length| and carrying |text|.
  RawMessage& String(std::string_view text, int32_t declared_length) {
    // The length is written as declared, whatever |text| holds, while the padding follows the real
    // bytes. A string can so claim 1000 bytes and carry 2.
    Int(declared_length);
    Append(text.data(), text.size());
    while (payload_.size() % 4) payload_.push_back(0);
    return *this;
  }
  RawMessage& String(std::string_view text) {
    return String(text, static_cast<int32_t>(text.size()));
  }
  RawMessage& Signature() { return String(kInstallerMessageSignature); }
  RawMessage& Type(InstallerMessageType type) { return Int(static_cast<int32_t>(type)); }

  // The payload behind a header holding |declared_size|, by default its true
  // size.
  std::vector<uint8_t> Build(int64_t declared_size = -1) const {
    // The parameter is 64 bits wide so that -1 can mean the true size while 0xFFFFFFFF remains a
    // size that a test can declare.
    const auto size = static_cast<uint32_t>(declared_size < 0 ? payload_.size() : declared_size);
    std::vector<uint8_t> bytes(sizeof(size) + payload_.size());
    std::memcpy(bytes.data(), &size, sizeof(size));
    std::copy(payload_.begin(), payload_.end(), bytes.begin() + sizeof(size));
    return bytes;
  }

 private:
  void Append(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    payload_.insert(payload_.end(), bytes, bytes + size);
  }

  std::vector<uint8_t> payload_;
};

TEST(InstallerMessageTest, WireFormIsOnePickleWithSignatureAndType) {
  // 0x1C is the payload of 28 bytes: 4 for the signature's length, 20 for its padded text and 4
  // for the type. 0x13 is the signature's 19 characters.
  std::vector<uint8_t> success = {0x1C, 0, 0, 0, 0x13, 0, 0, 0};
  for (char c : std::string_view(kInstallerMessageSignature)) success.push_back(c);
  // The leading 0 pads the signature from 19 to 20 bytes; the other four are type 8 with its low
  // byte first.
  for (uint8_t b : {0, 8, 0, 0, 0}) success.push_back(b);
  EXPECT_EQ(Bytes(*EncodeInstallerMessage(Success{})), success);
  // Success has no fields, so the bare start of a message is already the whole of it.
  EXPECT_EQ(Bytes(*BuildInstallerMessage(InstallerMessageType::kSuccess)), success);

  std::vector<uint8_t> total_steps = Bytes(*EncodeInstallerMessage(TotalSteps{12}));
  // One int more than Success: 4 bytes of header and a payload of 32, which is the 0x20 checked
  // next.
  ASSERT_EQ(total_steps.size(), 36u);
  EXPECT_EQ(std::vector<uint8_t>(total_steps.begin(), total_steps.begin() + 4),
            (std::vector<uint8_t>{0x20, 0, 0, 0}));
  // The last two ints are type 3 and the count 12.
  EXPECT_EQ(std::vector<uint8_t>(total_steps.end() - 8, total_steps.end()),
            (std::vector<uint8_t>{3, 0, 0, 0, 12, 0, 0, 0}));
}

TEST(InstallerMessageTest, EveryTypeRoundTripsWithItsFields) {
  // Besides plain values the list holds a negative count and code, empty texts, a line break and
  // characters outside ASCII, in both narrow and wide strings.
  const InstallerMessage messages[] = {
      StartingNewMainProcess{true},
      StartingNewMainProcess{false},
      ReturnedToPreviousMainProcess{},
      InstallFolderReady{},
      TotalSteps{-3},
      StepStarting{"CopyFiles"},
      StepFinished{"Registry \xC3\xA9", 2, 17},
      ImportantEvent{""},
      Error{10, L"C:\\Program Files\\Tarna\\t\u00e4rna.exe", "Cannot copy\nfile"},
      Error{-1, L"", ""},
      Success{},
      EnteringPhase{4},
  };
  for (const InstallerMessage& message : messages) {
    SCOPED_TRACE(DescribeSentMessage(message));
    // Decode returns an optional, so a message that was dropped fails the comparison just like one
    // that came back changed.
    EXPECT_EQ(Decode(Bytes(*EncodeInstallerMessage(message))), message);
  }
}

TEST(InstallerMessageTest, ReadsWhatOlderOrLongerMessagesCarry) {
  // Without the third field the message must still arrive, with steps_done at 0.
  EXPECT_EQ(Decode(RawMessage()
                       .Signature()
                       .Type(InstallerMessageType::kStepFinished)
                       .String("Unpack")
                       .Int(3)
                       .Build()),
            InstallerMessage(StepFinished{"Unpack", 3, 0}));
  // The extra 99 after the last field must not cost the message.
  EXPECT_EQ(Decode(RawMessage().Signature().Type(InstallerMessageType::kSuccess).Int(99).Build()),
            InstallerMessage(Success{}));
}

TEST(InstallerMessageTest, DropsWhatDoesNotRead) {
  // The whole message is 32 bytes with a payload of 28. Declaring 27 leaves 5 bytes for a header
  // of 4, and declaring 40 claims 12 bytes that are not there.
  const RawMessage success = RawMessage().Signature().Type(InstallerMessageType::kSuccess);
  // The bad types sit just outside the valid range of 0 to 9. The wide count of 2^30 is chosen
  // because at two bytes a character it makes 2^31 bytes, one more than a 32-bit int can hold.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"header leaves 5 bytes", success.Build(27)},
      {"header claims more than there is", success.Build(40)},
      {"header claims far more", success.Build(0xFFFFFFFF)},
      {"three bytes", {0x1C, 0, 0}},
      {"nothing after the header", RawMessage().Build()},
      {"signature in other case",
       RawMessage().String(":installer message:").Type(InstallerMessageType::kSuccess).Build()},
      {"signature one byte short",
       RawMessage().String(":Installer message").Type(InstallerMessageType::kSuccess).Build()},
      {"no type", RawMessage().Signature().Build()},
      {"type 10", RawMessage().Signature().Int(10).Build()},
      {"type -1", RawMessage().Signature().Int(-1).Build()},
      {"no bool",
       RawMessage().Signature().Type(InstallerMessageType::kStartingNewMainProcess).Build()},
      {"negative string length",
       RawMessage().Signature().Type(InstallerMessageType::kStepStarting).String("ab", -2).Build()},
      {"string overruns the message", RawMessage()
                                          .Signature()
                                          .Type(InstallerMessageType::kImportantEvent)
                                          .String("ab", 1000)
                                          .Build()},
      {"wide string count of 2^30", RawMessage()
                                        .Signature()
                                        .Type(InstallerMessageType::kError)
                                        .Int(1)
                                        .Int(0x40000000)
                                        .Int(0)
                                        .Build()},
      {"step finished without attempts",
       RawMessage().Signature().Type(InstallerMessageType::kStepFinished).String("Unpack").Build()},
      {"error without its text",
       RawMessage().Signature().Type(InstallerMessageType::kError).Int(1).Int(0).Build()},
      {"phase missing",
       RawMessage().Signature().Type(InstallerMessageType::kEnteringPhase).Build()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), std::nullopt) << c.what;
  }
}

// An empty text is answered first because MultiByteToWideChar returns 0 for a zero length, which
// is also its sign of failure. The flag makes it fail on a sequence cut in half, and the null
// buffer asks only for the length.
bool IsValidUtf8(const std::string& text) {
  return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

TEST(InstallerMessageTest, ShortensTextsToFitTheMailslot) {
  std::string long_text;
  // 6000 bytes, and the path below is also 6000 bytes in 3000 units, so either one alone is far
  // over the limit of 2048.
  for (int i = 0; i < 3000; ++i) long_text += "\xC3\xA9";  // two bytes each
  std::wstring long_path;
  for (int i = 0; i < 1500; ++i) long_path += L"\xD83D\xDE00";  // a surrogate pair each
  const std::wstring path = L"C:\\Program Files\\Tarna";

  {
    SCOPED_TRACE("a long explanation leaves the path whole");
    auto pickle = EncodeInstallerMessage(Error{9, path, long_text});
    ASSERT_LE(pickle->size(), kMaxInstallerMessageSize);
    // The limit should be used up, not just respected: the path takes 44 bytes, the fixed part 44,
    // and the explanation gets the other 1960.
    EXPECT_GE(pickle->size(), kMaxInstallerMessageSize - 8);
    auto decoded = Decode(Bytes(*pickle));
    ASSERT_TRUE(decoded);
    const auto& error = std::get<Error>(*decoded);
    EXPECT_EQ(error.code, 9);
    EXPECT_EQ(error.path, path);
    // A prefix of the original shows that text was taken from the end only.
    EXPECT_TRUE(long_text.starts_with(error.message));
    EXPECT_TRUE(IsValidUtf8(error.message));
  }
  {
    SCOPED_TRACE("a long path leaves a short explanation whole");
    auto pickle = EncodeInstallerMessage(Error{9, long_path, "short"});
    ASSERT_LE(pickle->size(), kMaxInstallerMessageSize);
    auto decoded = Decode(Bytes(*pickle));
    ASSERT_TRUE(decoded);
    const auto& error = std::get<Error>(*decoded);
    EXPECT_EQ(error.message, "short");
    // "short" takes 8 bytes with its padding, which leaves 1996 for the path, or 998 units.
    EXPECT_GT(error.path.size(), 950u);
    EXPECT_TRUE(long_path.starts_with(error.path));
    // A high surrogate at the end would be the first half of a split pair.
    EXPECT_FALSE(IS_HIGH_SURROGATE(error.path.back()));
  }
  {
    SCOPED_TRACE("two long texts share the room");
    auto pickle = EncodeInstallerMessage(Error{9, long_path, long_text});
    ASSERT_LE(pickle->size(), kMaxInstallerMessageSize);
    auto decoded = Decode(Bytes(*pickle));
    ASSERT_TRUE(decoded);
    const auto& error = std::get<Error>(*decoded);
    // Of the 2004 bytes for texts, one gets 1000 and the other 1004; the bound leaves open which
    // is which.
    EXPECT_GT(error.message.size(), 950u);
    EXPECT_GT(error.path.size() * sizeof(wchar_t), 950u);
    EXPECT_TRUE(long_text.starts_with(error.message));
    EXPECT_TRUE(long_path.starts_with(error.path));
  }
  {
    SCOPED_TRACE("a step name");
    auto pickle = EncodeInstallerMessage(StepStarting{std::string(5000, 's')});
    ASSERT_LE(pickle->size(), kMaxInstallerMessageSize);
    auto decoded = Decode(Bytes(*pickle));
    ASSERT_TRUE(decoded);
    // 36 bytes are fixed: 32 up to the type and 4 for the name's length. The other 2012 are a
    // multiple of 4, so no room goes to padding.
    EXPECT_EQ(std::get<StepStarting>(*decoded).name, std::string(2048 - 36, 's'));
  }
}

}  // namespace
}  // namespace installer
