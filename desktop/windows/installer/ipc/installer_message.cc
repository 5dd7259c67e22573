/*
 * Turns installer messages into pickles and back, and words the sender's log line. Encoding writes
 * the signature and type, then the fields; a result over the mailslot limit is encoded a second
 * time from a copy with shortened texts. Decoding goes the same way in reverse, checking
 * signature, type range and then each field, and gives up at the first that does not read. The
 * writing and reading sides must name the same fields in the same order, since the wire form
 * carries no field names. Nothing is kept between calls.
 */
#include "desktop/windows/installer/ipc/installer_message.h"

#include <windows.h>

#include <algorithm>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/pickle.h"
#include "base/strings/utf_string_conversions.h"

namespace installer {
namespace {

using namespace ipc_message;

// Joins several lambdas into one visitor for std::visit. A lambda that names the exact type wins
// over one taking auto, so the auto case at the end of a list catches just the types not named
// before it.
template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

// Only the last alternative is checked: one inserted or removed before it shifts its index away
// from 9 and stops the build. Two earlier ones that change places would still compile, so keep the
// enum and the variant in the same order by hand.
static_assert(
    std::is_same_v<std::variant_alternative_t<
                       static_cast<size_t>(InstallerMessageType::kEnteringPhase), InstallerMessage>,
                   EnteringPhase>,
    "the index of each alternative is its wire type");

// Writes the fields that follow the type.
void WriteFields(const InstallerMessage& message, base::Pickle& pickle) {
  // The closing auto case writes nothing, which suits the types without fields. It also means that
  // a new type with fields compiles without being written, so add it here and in ReadFields
  // together.
  std::visit(Overloaded{
                 [&](const StartingNewMainProcess& m) { pickle.WriteInt(m.value ? 1 : 0); },
                 [&](const TotalSteps& m) { pickle.WriteInt(m.count); },
                 [&](const StepStarting& m) { pickle.WriteString(m.name); },
                 [&](const StepFinished& m) {
                   pickle.WriteString(m.name);
                   pickle.WriteInt(m.attempts);
                   // Stays last, because ReadFields accepts a message that ends before this field.
                   pickle.WriteInt(m.steps_done);
                 },
                 [&](const ImportantEvent& m) { pickle.WriteString(m.name); },
                 [&](const Error& m) {
                   pickle.WriteInt(m.code);
                   pickle.WriteString16(m.path);
                   pickle.WriteString(m.message);
                 },
                 [&](const EnteringPhase& m) { pickle.WriteInt(m.phase); },
                 [](const auto&) {},
             },
             message);
}

// Applies no size limit; EncodeInstallerMessage measures the result and calls this again after
// cutting.
std::unique_ptr<base::Pickle> Encode(const InstallerMessage& message) {
  std::unique_ptr<base::Pickle> pickle = BuildInstallerMessage(TypeOf(message));
  WriteFields(message, *pickle);
  return pickle;
}

size_t ByteSize(const std::string& text) { return text.size(); }
size_t ByteSize(const std::wstring& text) { return text.size() * sizeof(wchar_t); }

// A pickled field is padded to a whole number of 4-byte slots.
constexpr size_t kSlotSize = 4;
// Rounds up to the next multiple of 4: 5 becomes 8, while 0 and 8 stay as they are.
constexpr size_t Padded(size_t size) { return (size + kSlotSize - 1) / kSlotSize * kSlotSize; }

// Keeps at most |max_bytes| of |text|, never half of a UTF-8 sequence.
void CutTo(std::string& text, size_t max_bytes) {
  if (text.size() <= max_bytes) return;
  // text[keep] is the first byte to go. While it is a continuation byte (10xxxxxx) the cut would
  // split a character, so it moves back to the lead byte, which goes too. For 61 C3 A9 and a limit
  // of 2, A9 moves the cut to 1 and only 61 is left.
  size_t keep = max_bytes;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  text.resize(keep);
}

// Keeps at most |max_bytes| of |text|, never half of a surrogate pair.
void CutTo(std::wstring& text, size_t max_bytes) {
  // An odd limit rounds down to whole units: 7 bytes keep 3 of them.
  size_t keep = max_bytes / sizeof(wchar_t);
  if (text.size() <= keep) return;
  // If the first unit to go is a low surrogate, its high half would be the last one kept, so that
  // is dropped as well.
  if (keep > 0 && IS_LOW_SURROGATE(text[keep])) --keep;
  text.resize(keep);
}

using TextField = std::variant<std::string*, std::wstring*>;

// Counts the text and its padding but not the length written in front of it, which belongs to the
// fixed part of the message.
size_t PaddedSize(const TextField& field) {
  return std::visit([](const auto* text) { return Padded(ByteSize(*text)); }, field);
}

// The pointers lead into |message|, so they are good only while it lives and holds the same
// alternative. A type with a text must be listed here, or that text is never cut.
std::vector<TextField> TextFields(InstallerMessage& message) {
  using Fields = std::vector<TextField>;
  return std::visit(Overloaded{
                        [](StepStarting& m) { return Fields{&m.name}; },
                        [](StepFinished& m) { return Fields{&m.name}; },
                        [](ImportantEvent& m) { return Fields{&m.name}; },
                        [](Error& m) {
                          return Fields{&m.path, &m.message};
                        },
                        [](auto&) { return Fields{}; },
                    },
                    message);
}

// Cuts |texts| to take at most |budget| bytes together. The room is shared
// evenly, and a text that needs less than its share leaves the rest to the
// others, so that a long explanation does not push out a short path.
void FitTexts(std::vector<TextField> texts, size_t budget) {
  // Shortest first, so that what a short text leaves over is known before the longer ones get
  // their share.
  std::ranges::sort(texts, {}, PaddedSize);
  for (size_t i = 0; i < texts.size(); ++i) {
    // Rounding the share down to whole slots keeps the padding within it, so the subtraction below
    // cannot go under zero. With 2004 bytes for texts of 44 and 6000, the first share is 1000 but
    // only 44 are used; the second text then gets the remaining 1960.
    const size_t share = budget / (texts.size() - i) / kSlotSize * kSlotSize;
    std::visit([share](auto* text) { CutTo(*text, share); }, texts[i]);
    budget -= PaddedSize(texts[i]);
  }
}

// Reads the fields of the message of |type|. Each failure is logged here, as
// the line names the type.
std::optional<InstallerMessage> ReadFields(InstallerMessageType type, base::PickleIterator& it) {
  // There is no default case: a value outside the enum would fall through to the return at the
  // end.
  switch (type) {
    case InstallerMessageType::kStartingNewMainProcess: {
      StartingNewMainProcess m;
      if (!it.ReadBool(&m.value)) {
        LOG(ERROR) << "Received invalid IPC_MESSAGE_STARTING_NEW_MAIN_PROCESSmessage";
        return std::nullopt;
      }
      VLOG(1) << "IPC_MESSAGE_STARTING_NEW_MAIN_PROCESS(" << m.value << ") received";
      return m;
    }
    case InstallerMessageType::kReturnedToPreviousMainProcess:
      VLOG(1) << "IPC_MESSAGE_RETURNED_TO_PREVIOUS_MAIN_PROCESS received";
      return ReturnedToPreviousMainProcess{};
    case InstallerMessageType::kInstallFolderReady:
      return InstallFolderReady{};
    case InstallerMessageType::kTotalSteps: {
      TotalSteps m;
      // Any int is accepted, a negative one too; whoever uses the count has to check its range.
      if (!it.ReadInt(&m.count)) {
        LOG(ERROR) << "Received invalid IPC_MESSAGE_TOTAL_STEPS message";
        return std::nullopt;
      }
      VLOG(1) << "IPC_MESSAGE_TOTAL_STEPS(" << m.count << ") received";
      return m;
    }
    case InstallerMessageType::kStepStarting: {
      StepStarting m;
      if (!it.ReadString(&m.name)) {
        LOG(ERROR) << "Received invalid IPC_MESSAGE_STEP_STARTINGmessage";
        return std::nullopt;
      }
      VLOG(1) << "IPC_MESSAGE_STEP_STARTING received";
      return m;
    }
    case InstallerMessageType::kStepFinished: {
      StepFinished m;
      if (!it.ReadString(&m.name) || !it.ReadInt(&m.attempts)) {
        LOG(ERROR) << "Received invalid IPC_MESSAGE_STEP_FINISHEDmessage";
        return std::nullopt;
      }
      // The one field that may be missing. The message is kept with 0 steps done, so a receiver
      // cannot tell that from a 0 that was sent.
      if (!it.ReadInt(&m.steps_done)) {
        LOG(WARNING) << "The package uses legacy IPC_MESSAGE_STEP_FINISHED";
        m.steps_done = 0;
      }
      VLOG(1) << "IPC_MESSAGE_STEP_FINISHED received";
      return m;
    }
    case InstallerMessageType::kImportantEvent: {
      VLOG(1) << "IPC_MESSAGE_IMPORTANT_EVENT received";
      ImportantEvent m;
      if (!it.ReadString(&m.name)) return std::nullopt;
      return m;
    }
    case InstallerMessageType::kError: {
      Error m;
      // The reads run in wire order and stop at the first failure; the path is a wide string, the
      // message a narrow one.
      if (!it.ReadInt(&m.code) || !it.ReadString16(&m.path) || !it.ReadString(&m.message)) {
        LOG(ERROR) << "Received invalid IPC_MESSAGE_ERROR message";
        return std::nullopt;
      }
      VLOG(1) << "IPC_MESSAGE_ERROR(" << m.code << "," << m.path << "," << m.message
              << ") received";
      return m;
    }
    case InstallerMessageType::kSuccess:
      VLOG(1) << "IPC_MESSAGE_SUCCESS received";
      return Success{};
    case InstallerMessageType::kEnteringPhase: {
      EnteringPhase m;
      if (!it.ReadInt(&m.phase)) {
        LOG(ERROR) << "Received invalid IPC_MESSAGE_ENTERING_PHASE message";
        return std::nullopt;
      }
      VLOG(1) << "IPC_MESSAGE_ENTERING_PHASE(" << m.phase << ") received";
      return m;
    }
  }
  return std::nullopt;  // The caller checked the range.
}

}  // namespace

std::unique_ptr<base::Pickle> BuildInstallerMessage(InstallerMessageType type) {
  auto pickle = std::make_unique<base::Pickle>();
  // The signature comes first so that a receiver can turn away foreign data before it interprets
  // anything else.
  pickle->WriteString(kInstallerMessageSignature);
  pickle->WriteInt(static_cast<int>(type));
  return pickle;
}

std::unique_ptr<base::Pickle> EncodeInstallerMessage(const InstallerMessage& message) {
  std::unique_ptr<base::Pickle> pickle = Encode(message);
  if (pickle->size() <= kMaxInstallerMessageSize) return pickle;

  // |message| is const and is still needed for the log line, so the cutting is done on a copy.
  InstallerMessage fitted = message;
  std::vector<TextField> texts = TextFields(fitted);
  size_t text_size = 0;
  // Padded sizes are summed because that is what the pickle holds; the remainder is then exactly
  // the part that cannot shrink. For an Error it is 44 bytes: 32 up to the type, 4 for the code
  // and 4 for each text's length.
  for (const TextField& text : texts) text_size += PaddedSize(text);
  // The other fields are far below the limit.
  const size_t fixed_size = pickle->size() - text_size;
  FitTexts(std::move(texts), kMaxInstallerMessageSize - fixed_size);
  pickle = Encode(fitted);
  // A long text that TextFields does not list would count as fixed and stay uncut, and would end
  // the process here instead of going out too large.
  CHECK(pickle->size() <= kMaxInstallerMessageSize);
  LOG(WARNING) << "Installer message of type " << static_cast<int>(TypeOf(message))
               << " shortened to fit the mailslot";
  return pickle;
}

std::optional<InstallerMessage> DecodeInstallerMessage(const base::Pickle& pickle) {
  base::PickleIterator it(pickle);
  std::string signature;
  if (!it.ReadString(&signature) || signature != kInstallerMessageSignature) {
    LOG(WARNING) << "Received a message without installer signature";
    return std::nullopt;
  }
  int type = 0;
  if (!it.ReadInt(&type)) return std::nullopt;
  // Must come before the cast and the switch. With ten alternatives, 0 to 9 pass, and -1 and 10
  // are dropped.
  if (type < 0 || type >= static_cast<int>(std::variant_size_v<InstallerMessage>)) {
    LOG(WARNING) << "Received installer message with invalid type";
    return std::nullopt;
  }
  return ReadFields(static_cast<InstallerMessageType>(type), it);
}

std::string DescribeSentMessage(const InstallerMessage& message) {
  std::ostringstream line;
  // Unlike in WriteFields there is no auto case, so a new type does not compile until its line, or
  // its silence, is chosen here.
  std::visit(Overloaded{
                 [&](const StartingNewMainProcess& m) {
                   line << "Sending IPC_MESSAGE_STARTING_NEW_MAIN_PROCESS(" << m.value << ")";
                 },
                 [&](const ReturnedToPreviousMainProcess&) {
                   line << "Sending IPC_MESSAGE_RETURNED_TO_PREVIOUS_MAIN_PROCESS";
                 },
                 [](const InstallFolderReady&) {},
                 [&](const TotalSteps& m) {
                   line << "Sending IPC_MESSAGE_TOTAL_STEPS(" << m.count << ")";
                 },
                 [&](const StepStarting&) { line << "Sending IPC_MESSAGE_STEP_STARTING"; },
                 [&](const StepFinished&) { line << "Sending IPC_MESSAGE_STEP_FINISHED"; },
                 [&](const ImportantEvent&) { line << "Sending IPC_FILE_COPY_RETRY"; },
                 [&](const Error& m) {
                   line << "Sending IPC_MESSAGE_ERROR(" << m.code << "," << m.path << ","
                        << m.message << ")";
                 },
                 [&](const Success&) { line << "Sending IPC_MESSAGE_SUCCESS"; },
                 [&](const EnteringPhase& m) {
                   line << "Sending IPC_MESSAGE_ENTERING_PHASE(" << m.phase << ")";
                 },
             },
             message);
  return line.str();
}

}  // namespace installer
