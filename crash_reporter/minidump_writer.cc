#include "crash_reporter/minidump_writer.h"

#include <dbghelp.h>

#include <string>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "desktop/common/branding/build_info.h"

namespace crash_reporter {
namespace {

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                                PMINIDUMP_EXCEPTION_INFORMATION,
                                                PMINIDUMP_USER_STREAM_INFORMATION,
                                                PMINIDUMP_CALLBACK_INFORMATION);

// Richest first; the plain dump is the fallback when that does not fit.
constexpr MINIDUMP_TYPE kDumpTypes[] = {
    static_cast<MINIDUMP_TYPE>(MiniDumpWithUnloadedModules |
                               MiniDumpWithIndirectlyReferencedMemory),
    MiniDumpNormal,
};

// Reads exactly |size| bytes at |address| of |process|.
bool ReadRemote(HANDLE process, uint32_t address, void* buffer, size_t size) {
  SIZE_T read = 0;
  return address != 0 &&
         ::ReadProcessMemory(process,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), buffer,
                             size, &read) &&
         read == size;
}

bool EmptyFile(HANDLE file) {
  return ::SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
         ::SetEndOfFile(file);
}

bool WriteDumpIntoFile(HANDLE process, DWORD pid, const CrashDumpRecord& record, HANDLE file,
                       uint64_t size_limit) {
  base::win::ScopedModule dbghelp(::LoadLibraryW(L"dbghelp.dll"));
  auto write_dump = reinterpret_cast<MiniDumpWriteDumpFunction>(
      dbghelp ? ::GetProcAddress(dbghelp.get(), "MiniDumpWriteDump") : nullptr);
  if (!write_dump) {
    LOG(ERROR) << "dbghelp.dll has no MiniDumpWriteDump";
    return false;
  }

  MINIDUMP_EXCEPTION_INFORMATION exception = {};
  exception.ThreadId = record.thread_id;
  exception.ExceptionPointers =
      reinterpret_cast<EXCEPTION_POINTERS*>(static_cast<uintptr_t>(record.exception_pointers));
  exception.ClientPointers = TRUE;

  std::string version =
      branding::GetFullVersion() + " " + std::to_string(branding::GetUniqueBuildNumber());
  AssertionInfo assertion = record.assertion;
  MINIDUMP_USER_STREAM streams[2] = {};
  streams[0].Type = kVersionStreamType;
  streams[0].BufferSize = static_cast<ULONG>(version.size());
  streams[0].Buffer = version.data();
  MINIDUMP_USER_STREAM_INFORMATION user_streams = {1, streams};
  if (assertion.type == kAssertionInvalidParameter) {
    streams[1].Type = kAssertionStreamType;
    streams[1].BufferSize = sizeof(assertion);
    streams[1].Buffer = &assertion;
    user_streams.UserStreamCount = 2;
  }

  base::AutoLock lock(DumpWritingLock());
  for (MINIDUMP_TYPE type : kDumpTypes) {
    if (write_dump(process, pid, file, type, &exception, &user_streams, nullptr)) {
      DWORD size = ::GetFileSize(file, nullptr);
      if (size == INVALID_FILE_SIZE) return false;
      if (size <= size_limit) return true;
      LOG(WARNING) << "Dump of " << size << " bytes is over the limit of " << size_limit;
    } else {
      // dbghelp answers E_INVALIDARG for dump types it cannot write.
      HRESULT error = static_cast<HRESULT>(::GetLastError());
      if (error != E_INVALIDARG) {
        PLOG_WITH_ERROR(ERROR, error)
            << "MiniDumpWriteDump of type 0x" << std::hex << type << " failed";
        return false;
      }
    }
    if (!EmptyFile(file)) return false;
  }
  return false;
}

}  // namespace

base::Lock& DumpWritingLock() {
  static base::Lock* const lock = new base::Lock();
  return *lock;
}

bool WriteMinidumpFile(HANDLE process, DWORD pid, const CrashDumpRecord& record,
                       const base::FilePath& path, uint64_t size_limit) {
  bool written;
  {
    base::win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), GENERIC_WRITE,
                                                   FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      PLOG(ERROR) << "Cannot create the dump file " << path;
      return false;
    }
    written = WriteDumpIntoFile(process, pid, record, file.get(), size_limit);
  }
  if (!written) base::DeleteFile(path);
  return written;
}

bool WriteDumpForClient(DWORD pid, uint32_t thread_id_address, uint32_t exception_pointers_address,
                        uint32_t assertion_address, const base::FilePath& path,
                        uint64_t size_limit) {
  base::win::ScopedHandle process(
      ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) return false;
  CrashDumpRecord record = {};
  if (!ReadRemote(process.get(), exception_pointers_address, &record.exception_pointers,
                  sizeof(record.exception_pointers)) ||
      !ReadRemote(process.get(), thread_id_address, &record.thread_id, sizeof(record.thread_id)))
    return false;
  if (assertion_address != 0 &&
      !ReadRemote(process.get(), assertion_address, &record.assertion, sizeof(record.assertion)))
    return false;
  return WriteMinidumpFile(process.get(), pid, record, path, size_limit);
}

}  // namespace crash_reporter
