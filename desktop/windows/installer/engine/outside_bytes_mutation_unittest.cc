// The readers of bytes that come from outside the process (another process,
// a file anyone could have written, the network) survive garbage: each is
// fed seeded mutations of a valid input and must neither crash nor hang.
// Every call runs on a thread of its own and is bounded in time, so a hang
// fails the test instead of stopping it. The seed is fixed, so a failure
// names the mutation that reproduces it.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_reader.h"
#include "base/pickle.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/avro_stats/avro_codec.h"
#include "desktop/windows/installer/avro_stats/avro_datum.h"
#include "desktop/windows/installer/avro_stats/installer_event_schema.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/ipc/installer_message.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/lzma_util/test_archives.h"
#include "desktop/windows/installer/package_fetcher/download_url_reply.h"
#include "desktop/windows/installer/package_fetcher/payload_manager_impl.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_status.h"
#include "desktop/windows/installer/service/json_installation_status_reader.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/xml_installation_status_reader.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// Each test builds one valid input, with the matching writer or encoder, from a stored file or as
// a literal, and hands it to Run with a lambda that feeds bytes to a reader and tells whether they
// were accepted. Run packs this into a Sweep; RunBounded starts a thread on it and polls. The
// thread reads the untouched input, then one mutation after another, and leaves progress and
// counts in the Sweep, the state both threads share. A sweep passes when the valid input was
// accepted and at least one mutation was refused.
constexpr uint32_t kSeed = 0x7A12A;
// Enough to reach the corners of each format in a few seconds per reader.
constexpr int kMutationsInMemory = 5000;
// Each of these writes a file and reads it back.
constexpr int kMutationsOnDisk = 600;
// Far beyond what any one call takes; a call still running then hangs.
constexpr ULONGLONG kCallLimitMs = 10'000;
constexpr DWORD kWatchIntervalMs = 100;
// The trailer of a payload, and some of what precedes it, lies in this many
// final bytes of the installer.
constexpr size_t kPayloadTail = 1024;

// Small random edits of a valid input: bit flips, inserted, overwritten and
// repeated bytes, removed ranges and truncation.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : random_(seed) {}

  // Applies one to four edits, each to the result of the one before. An edit may change nothing,
  // so the result can equal the seed. The generator moves on with each call: mutation 7 of a sweep
  // comes out again only after mutations 0 to 6 were made.
  std::string Mutate(std::string_view seed) {
    static constexpr char kInteresting[] = {'\0', '\x01', '\x7f', '\x80', '\xff',
                                            '"',  '{',    '<',    '\\',   ','};
    std::string bytes(seed);
    const size_t edits = 1 + Below(4);
    for (size_t i = 0; i < edits; ++i) {
      // The position may be one past the last byte, so that an insertion can append. The cases
      // that overwrite a byte therefore check it first.
      const size_t at = Below(bytes.size() + 1);
      switch (Below(6)) {
        case 0:
          if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ (1 << Below(8)));
          break;
        case 1:
          bytes.insert(at, 1, static_cast<char>(Below(256)));
          break;
        case 2:
          // Removes 0 to 31 bytes; erase stops at the end of the string by itself.
          bytes.erase(at, Below(32));
          break;
        case 3:
          // Cuts in only one of eight draws, as a cut near the front would throw away the other
          // edits and most of the format.
          if (Below(8) == 0) bytes.resize(at);
          break;
        case 4:
          // The array is a brace list of chars without a terminator, so sizeof is its element
          // count, 10, and the index runs from 0 to 9.
          if (at < bytes.size()) bytes[at] = kInteresting[Below(sizeof(kInteresting))];
          break;
        case 5:
          bytes.insert(at, bytes.substr(Below(bytes.size() + 1), Below(64)));
          break;
      }
    }
    return bytes;
  }

 private:
  // Returns a value from 0 to bound - 1. The distribution includes both of its ends, and for a
  // bound of 0 the subtraction would wrap to the largest size_t.
  size_t Below(size_t bound) {
    return bound == 0 ? 0 : std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
  }

  std::mt19937 random_;
};

// True when the reader accepted |bytes|.
using Reader = std::function<bool(const std::string& bytes)>;

// The first five members are the input, in the order in which Run initializes them. The atomics
// are read while the thread works; seed_accepted and accepted are plain, so they may be read only
// after the thread has ended.
struct Sweep {
  std::string name;
  std::string seed;
  int count;
  Reader read;
  bool needs_com = false;

  // Stays -1 until the first mutation starts. Until then call_started is 0, and the time since it
  // would be the uptime of the system, far over the limit.
  std::atomic<int> current{-1};
  std::atomic<ULONGLONG> call_started{0};
  bool seed_accepted = false;
  int accepted = 0;
};

DWORD WINAPI RunSweep(void* parameter) {
  auto* sweep = static_cast<Sweep*>(parameter);
  // COM is initialized per thread, so this has to happen here and not in the test. The object
  // lives until the function returns, after the last read.
  std::optional<base::win::ScopedCOMInitializer> com;
  if (sweep->needs_com) com.emplace();
  InstallerError::CreateForCurrentThread();
  // The name takes part so that sweeps draw different edits. Neither std::hash nor the
  // distribution has results fixed by the standard, so a mutation number holds for one standard
  // library.
  Mutator mutator(kSeed ^ static_cast<uint32_t>(std::hash<std::string>()(sweep->name)));
  sweep->seed_accepted = sweep->read(sweep->seed);
  for (int i = 0; i < sweep->count; ++i) {
    const std::string bytes = mutator.Mutate(sweep->seed);
    // Stored before the index: whoever sees an index of 0 or more then also finds a start time.
    sweep->call_started = ::GetTickCount64();
    sweep->current = i;
    if (sweep->read(bytes)) ++sweep->accepted;
  }
  InstallerError::DestroyForCurrentThread();
  return 0;
}

// Runs |sweep| to its end, failing the test when one call outlasts the limit.
void RunBounded(Sweep& sweep) {
  base::win::ScopedHandle thread(::CreateThread(nullptr, 0, &RunSweep, &sweep, 0, nullptr));
  ASSERT_TRUE(thread.is_valid());
  // The wait is also the pause between two looks at the clock. It returns as soon as the thread
  // ends, so a short sweep does not wait out the interval.
  while (::WaitForSingleObject(thread.get(), kWatchIntervalMs) == WAIT_TIMEOUT) {
    // The limit is for one call and not for the sweep, since call_started is renewed before each
    // mutation; 5000 quick calls may together take longer.
    if (sweep.current >= 0 && ::GetTickCount64() - sweep.call_started > kCallLimitMs) {
      ADD_FAILURE() << sweep.name << ": mutation " << sweep.current << " of seed " << kSeed
                    << " did not return within " << kCallLimitMs << " ms";
      // The test has failed; the stuck reader must not keep the run waiting.
      ::TerminateThread(thread.get(), 1);
      return;
    }
  }
  // Otherwise the sweep would prove nothing: the reader must take the valid
  // input, and the mutations must reach its refusals.
  EXPECT_TRUE(sweep.seed_accepted) << sweep.name;
  // Accepted mutations are no failure, as some edits leave the input valid. Of 600 mutations, 599
  // accepted still pass and 600 do not.
  EXPECT_LT(sweep.accepted, sweep.count) << sweep.name;
}

// Returns a value, so the fatal ASSERT macros cannot be used here: after a failed read the test
// goes on with what was read.
std::string ReadTestFile(const base::FilePath& path) {
  std::string bytes;
  EXPECT_TRUE(base::ReadFileToString(path, &bytes)) << path.AsUTF8Unsafe();
  return bytes;
}

base::FilePath PackageFetcherTestFile(std::wstring_view name) {
  // The archive name only serves to find the folder and need not exist. From a\b\x the two DirName
  // calls lead to a, and the result is a\package_fetcher\name.
  return test::TestArchive(L"x").DirName().DirName().Append(L"package_fetcher").Append(name);
}

// Replaces the file's bytes from |offset| on with |bytes|.
void WriteTail(const base::FilePath& file, uint64_t offset, const std::string& bytes) {
  // Opened without sharing, so this fails while another handle to the file is open. The handle is
  // closed on return, before the caller reads the file.
  base::win::ScopedHandle handle(::CreateFileW(file.value().c_str(), GENERIC_WRITE, 0, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(handle.is_valid());
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  ASSERT_TRUE(::SetFilePointerEx(handle.get(), position, nullptr, FILE_BEGIN));
  ASSERT_TRUE(
      ::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  // Ends the file right after the bytes just written. Without it a tail of 1000 bytes written over
  // one of 1024 would keep 24 bytes of the earlier mutation.
  ASSERT_TRUE(::SetEndOfFile(handle.get()));
}

class OutsideBytesMutationTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.CreateUniqueTempDir()); }

  // Blocks until the sweep is over, so a lambda may capture the test's locals by reference. A test
  // may call it several times.
  void Run(std::string name, std::string seed, int count, Reader read, bool needs_com = false) {
    Sweep sweep{std::move(name), std::move(seed), count, std::move(read), needs_com};
    RunBounded(sweep);
  }

  base::ScopedTempDir temp_;
};

TEST_F(OutsideBytesMutationTest, MailslotMessages) {
  const ipc_message::Error error{109, L"C:\\Program Files\\Tarna\\tarna.exe", "in use"};
  const ipc_message::StepFinished step{"copy_file:tarna.exe", 2, 17};
  // Both rounds use one name and thus the same random sequence, applied to different bytes.
  for (const InstallerMessage& message : {InstallerMessage(error), InstallerMessage(step)}) {
    std::unique_ptr<base::Pickle> pickle = EncodeInstallerMessage(message);
    // The bytes of a pickle begin with its header, so the mutations also reach the payload size
    // stored there.
    const std::string bytes(static_cast<const char*>(pickle->data()), pickle->size());
    Run("mailslot message", bytes, kMutationsInMemory, [](const std::string& mutated) {
      return DecodeInstallerMessage(base::Pickle(mutated.data(), mutated.size())).has_value();
    });
  }
}

TEST_F(OutsideBytesMutationTest, JsonInstallationStatus) {
  InstallationStatus status(kStatusSourceGenerated);
  status.version = "51.0.2830.34";
  status.app_id = L"4711";
  status.path = base::FilePath(L"C:\\Program Files\\Tarna");
  status.subfolder = base::FilePath(L"51.0.2830.34");
  // The lists and the registry key are filled so that the mutations meet nested entries too, not
  // just plain fields.
  status.files = {base::FilePath(L"tarna.exe"), base::FilePath(L"localization\\de.pak")};
  status.root_files = {base::FilePath(L"starter.exe")};
  RegistryKeyRecord key;
  key.path = "Software\\Clients\\StartMenuInternet\\TarnaSteady";
  status.hklm_keys.push_back(key);
  const base::FilePath file = temp_.GetPath().Append(L"installation_status.json");
  ASSERT_TRUE(JsonInstallationStatusWriter::Write(status, file));
  Run("JSON status", ReadTestFile(file), kMutationsInMemory, [](const std::string& mutated) {
    return JsonInstallationStatusReader().Read(mutated, kStatusSourcePrimary) != nullptr;
  });
}

TEST_F(OutsideBytesMutationTest, XmlInstallationStatus) {
  // Written by hand with each kind of entry in it: files, both registry value types, a shortcut
  // and a component. The sweep makes 1666 mutations, a third of 5000 rounded down.
  constexpr char kStatus[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<install_log version="51.0.2830.34" copy_only="false" all_users="true" app_id="4711">
  <path subfolder="51.0.2830.34">C:\Program Files\Tarna</path>
  <files><file>tarna.exe</file><file>localization\de.pak</file></files>
  <root_files><file>starter.exe</file></root_files>
  <registry hive="HKLM">
    <key path="Software\Clients\StartMenuInternet\TarnaSteady" clean="1">
      <value name="" type="REG_SZ">Tarna Steady</value>
      <value name="IconsVisible" type="REG_DWORD">00000001</value>
    </key>
  </registry>
  <shortcut type="SC_DEST_MENU">C:\Menu\Tarna.lnk</shortcut>
  <components><component><name>companion</name><path>C:\c</path></component></components>
</install_log>
)";
  // The XML document is a COM object, slower to make than the others.
  Run(
      "XML status", kStatus, kMutationsInMemory / 3,
      [](const std::string& mutated) {
        return XmlInstallationStatusReader().Read(mutated, kStatusSourceLegacyXml) != nullptr;
      },
      /*needs_com=*/true);
}

TEST_F(OutsideBytesMutationTest, TrackingBlob) {
  const std::string json = R"({"utm":{"source":"web","medium":"old","term":"t"},"x":[1,2]})";
  // Edits the JSON and encodes it afterwards, so the Base64 layer is intact and each mutation gets
  // through to the JSON inside.
  Run("tracking blob JSON", json, kMutationsInMemory, [](const std::string& mutated) {
    TrackingBlob blob;
    if (!blob.Parse(base::Base64Encode(mutated))) return false;
    // The result is dropped: whatever Parse accepted must also be writable again.
    blob.Serialize();
    return true;
  });
  // Edits the encoded text instead, to reach the Base64 decoding. Accepted here means that the
  // nested value is still found by its dotted path.
  Run("tracking blob text", base::Base64Encode(json), kMutationsInMemory,
      [](const std::string& mutated) {
        TrackingBlob blob;
        std::string value;
        return blob.Parse(mutated) && blob.GetString("utm.source", &value);
      });
}

TEST_F(OutsideBytesMutationTest, DownloadServiceReply) {
  constexpr char kReply[] = R"({"installer":"https://localhost/full","installer_checksum":"fc",
    "minimal_installer":"https://localhost/minimal","minimal_installer_checksum":"mc",
    "components":[{"type":"companion","url":"https://localhost/c","checksum":"cc"},
                  {"type":"downloadable_resource","filename":"localization/de.pak",
                   "url":"https://localhost/de","checksum":"dc"}]})";
  Run("download-service reply", kReply, kMutationsInMemory, [](const std::string& mutated) {
    std::optional<base::Value> reply = base::JSONReader::Read(mutated);
    // Edited text can still be valid JSON but a list or a number, and GetDict may only be called
    // on a dictionary.
    if (!reply || !reply->is_dict()) return false;
    const base::DictionaryValue& dictionary = reply->GetDict();
    const std::vector<std::string> needed = {"localization/de.pak"};
    // The selection feeds the next check, as its entries come from the mutated reply as well.
    base::ListValue components = SelectComponents(dictionary, true, needed);
    AllNeededResourcesOffered(components, needed);
    PrimaryPackage package;
    InstallerError error;
    // Both values of the flag are tried on each reply; only the second call decides whether the
    // mutation counts as accepted.
    ChoosePrimaryPackage(dictionary, true, &package, &error);
    return ChoosePrimaryPackage(dictionary, false, &package, &error);
  });
}

TEST_F(OutsideBytesMutationTest, AvroStatisticsMessages) {
  AvroSchemaRef schema = GetInstallerEventSchema();
  std::unique_ptr<AvroDatum> message = AvroDatum::Create(schema);
  const std::string bytes = AvroCodec().Encode(*message);
  Run("Avro message", bytes, kMutationsInMemory, [schema](const std::string& mutated) {
    // Gets the same bytes, but only has to return; the verdict is that of Decode.
    AvroCodec().DecodeSigned(schema, mutated);
    return AvroCodec().Decode(schema, mutated) != nullptr;
  });
}

TEST_F(OutsideBytesMutationTest, PayloadTrailer) {
  for (const wchar_t* name : {L"tracking.exe", L"full.exe"}) {
    const std::string installer = ReadTestFile(PackageFetcherTestFile(name));
    // Stops the test before the unsigned subtraction below could wrap. An installer of 5000 bytes
    // gives a head of 3976.
    ASSERT_GT(installer.size(), kPayloadTail);
    const base::FilePath copy = temp_.GetPath().Append(name);
    ASSERT_TRUE(base::WriteFile(copy, installer));
    const uint64_t head = installer.size() - kPayloadTail;
    Run(base::WideToUTF8(name) + " trailer", installer.substr(head), kMutationsOnDisk,
        [copy, head](const std::string& mutated) {
          // Only the tail is rewritten; the first bytes stay as copied before the sweep. A
          // mutation may be longer or shorter than the original tail, so the file size varies.
          WriteTail(copy, head, mutated);
          PayloadManagerImpl payload(copy);
          const PayloadType type = payload.GetPayloadType();
          // Called whatever the type is, so that it meets damaged trailers too.
          payload.GetPayload();
          return type != kPayloadNone && type != kPayloadCorrupted;
        });
  }
}

TEST_F(OutsideBytesMutationTest, SevenZipArchives) {
  const base::FilePath archive = temp_.GetPath().Append(L"mutated.7z");
  const base::FilePath target = temp_.GetPath().Append(L"unpacked");
  Run("7z archive", ReadTestFile(test::TestArchive(L"plain.7z")), kMutationsOnDisk,
      [&](const std::string& mutated) {
        EXPECT_TRUE(base::WriteFile(archive, mutated));
        LzmaUtil unpacker;
        bool unpacked = false;
        if (unpacker.Open(archive) == LzmaUtil::kOpenOk) {
          std::vector<base::FilePath> files, folders;
          unpacked = unpacker.UnPack(target, {}, nullptr, &files, &folders) == LzmaUtil::kUnpackOk;
          // Closed before the next mutation is written to the same path.
          unpacker.Close();
        }
        // A failed unpacking may leave some files behind; each mutation starts without the target
        // folder.
        base::DeletePathRecursively(target);
        return unpacked;
      });
}

}  // namespace
}  // namespace installer
