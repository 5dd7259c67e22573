/*
 * Turns the outcome of a read into the rule for the store's final write. ReadPrefs sorts the
 * errors into those that leave the store writable and those that make it read-only, SetValue and
 * RemoveValue set dirty_ only for a real change, and the destructor writes only when dirty_ is set
 * and read_only_ is not. Reading happens on the calling thread; the write goes to the runner, or
 * is done by the releasing thread if the runner refuses it.
 */
#include "components/prefs/json_pref_store.h"

#include <string>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/json/json_file_value_deserializer.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/threading/sequenced_worker_pool.h"

namespace {

constexpr wchar_t kBadExtension[] = L"bad";
constexpr char kSequenceNamePrefix[] = "json_pref_store-";

JsonPrefStore::PrefReadError ReadErrorFromFileError(int error_code) {
  switch (error_code) {
    case base::JSONFileValueDeserializer::JSON_ACCESS_DENIED:
      return JsonPrefStore::PREF_READ_ERROR_ACCESS_DENIED;
    case base::JSONFileValueDeserializer::JSON_CANNOT_READ_FILE:
      return JsonPrefStore::PREF_READ_ERROR_FILE_OTHER;
    case base::JSONFileValueDeserializer::JSON_FILE_LOCKED:
      return JsonPrefStore::PREF_READ_ERROR_FILE_LOCKED;
    case base::JSONFileValueDeserializer::JSON_NO_SUCH_FILE:
      return JsonPrefStore::PREF_READ_ERROR_NO_FILE;
    default:  // Text that is not JSON, or a file too large to be real.
      return JsonPrefStore::PREF_READ_ERROR_JSON_PARSE;
  }
}

// Moves a file that is not JSON out of the way; a copy left by an earlier
// damaged read is replaced. Returns whether such a copy was there.
bool MoveDamagedFileAside(const base::FilePath& path) {
  base::FilePath bad = path.ReplaceExtension(kBadExtension);
  // Asked before the move, since afterwards the name would exist whether or not an earlier copy
  // did.
  bool bad_existed = base::PathExists(bad);
  if (!base::Move(path, bad)) LOG(WARNING) << "Could not move damaged preferences to " << bad;
  return bad_existed;
}

void WritePreferenceFile(const base::FilePath& path, const std::string& data) {
  if (!base::WriteFileAtomically(path, data)) LOG(ERROR) << "Failed to write preferences " << path;
}

}  // namespace

// static
std::shared_ptr<base::SequencedTaskRunner> JsonPrefStore::GetTaskRunnerForFile(
    const base::FilePath& path, base::SequencedWorkerPool* pool) {
  // The name is built from the path's text, so stores given the same text share a sequence and
  // their writes run one after another.
  std::string sequence_name = kSequenceNamePrefix + path.AsUTF8Unsafe();
  return pool->GetSequencedTaskRunnerWithShutdownBehavior(
      pool->GetNamedSequenceToken(sequence_name), base::TaskShutdownBehavior::BLOCK_SHUTDOWN);
}

// static
JsonPrefStore::ReadResult JsonPrefStore::ReadPreferenceFile(const base::FilePath& path) {
  ReadResult result;
  int error_code = 0;
  std::string error_message;
  result.value = base::JSONFileValueDeserializer(path).Deserialize(&error_code, &error_message);
  if (result.value) {
    // A top-level array such as [1,2] parses, so it is a type error and the file stays where it
    // is.
    result.error = result.value->is_dict() ? PREF_READ_ERROR_NONE : PREF_READ_ERROR_JSON_TYPE;
  } else {
    result.error = ReadErrorFromFileError(error_code);
    if (result.error == PREF_READ_ERROR_JSON_PARSE) {
      LOG(WARNING) << "Preferences " << path << " are not valid JSON: " << error_message;
      if (MoveDamagedFileAside(path)) result.error = PREF_READ_ERROR_JSON_REPEAT;
    }
  }
  result.no_dir = !base::DirectoryExists(path.DirName());
  return result;
}

JsonPrefStore::JsonPrefStore(const base::FilePath& path,
                             std::shared_ptr<base::SequencedTaskRunner> file_task_runner)
    : path_(path), file_task_runner_(std::move(file_task_runner)) {
  // The final write posts through the runner without testing it for null, so a missing one stops
  // here instead.
  CHECK(file_task_runner_);
}

JsonPrefStore::~JsonPrefStore() {
  if (dirty_ && !read_only_) WriteOnRelease();
}

JsonPrefStore::PrefReadError JsonPrefStore::ReadPrefs() {
  ReadResult result = ReadPreferenceFile(path_);
  read_error_ = result.error;
  // A repeated read drops unsaved changes and an earlier read-only state; only the new outcome
  // counts.
  prefs_.Clear();
  read_only_ = false;
  dirty_ = false;
  // Without its folder the store starts empty; a later write fails visibly.
  if (result.no_dir) return read_error_;
  switch (read_error_) {
    case PREF_READ_ERROR_NONE:
      prefs_ = std::move(result.value->GetDict());
      break;
    case PREF_READ_ERROR_JSON_TYPE:
    case PREF_READ_ERROR_ACCESS_DENIED:
    case PREF_READ_ERROR_FILE_OTHER:
    case PREF_READ_ERROR_FILE_LOCKED:
      // The file may hold something that was not taken in, and writing this empty store would
      // replace it.
      read_only_ = true;
      break;
    case PREF_READ_ERROR_JSON_PARSE:
    case PREF_READ_ERROR_NO_FILE:
    case PREF_READ_ERROR_JSON_REPEAT:
      break;
  }
  return read_error_;
}

bool JsonPrefStore::GetValue(std::string_view path, const base::Value** result) const {
  return prefs_.Get(path, result);
}

void JsonPrefStore::SetValue(std::string_view path, base::Value value) {
  const base::Value* old_value = prefs_.FindPath(path);
  // An equal value leaves dirty_ alone: setting n to 1 where it is already 1 causes no write at
  // release.
  if (old_value && *old_value == value) return;
  prefs_.Set(path, std::move(value));
  dirty_ = true;
}

void JsonPrefStore::RemoveValue(std::string_view path) {
  if (prefs_.Remove(path)) dirty_ = true;
}

void JsonPrefStore::WriteOnRelease() {
  std::string data;
  if (!base::JSONWriter::Write(base::Value(std::move(prefs_)), &data)) {
    // Writing what cannot be serialised would destroy the file's contents.
    LOG(ERROR) << "Preferences " << path_ << " cannot be written as JSON";
    return;
  }
  // The task owns its path and text because the store may be gone when it runs. The text is
  // copied, not moved, so that the fallback below still has it when the task is refused.
  if (file_task_runner_->PostTask(
          [path = path_, data]() mutable { WritePreferenceFile(path, data); }))
    return;
  // The pool is already shut down: writing here is late but loses nothing.
  LOG(WARNING) << "Writing preferences " << path_ << " on the releasing thread";
  WritePreferenceFile(path_, data);
}
