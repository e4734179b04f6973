/*
 * Maps an errno to a DOS error number and ends the program with the line "Runtime error NNN at
 * SSSS:OOOO." and that number as the exit status. Each stop first drops the pending safe output
 * and flushes the console, then writes the message. StopOnFileError then adds the reason, and any
 * usage fault, on standard error. StopOutOfMemory builds its text in a stack buffer, writes it
 * straight to the descriptor and leaves with std::_Exit.
 */
#include "common/program/runtime_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/io/dos_text.h"
#include "common/output/safe_output.h"
#include "common/output/write_all.h"
#include "common/platform/platform.h"
#include "common/platform/status_line.h"
#include "common/program/command_line.h"
#include "common/program/diagnostics.h"

namespace kv {

int DosErrorNumber(int error, FileOperation operation) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case kErrorPathNotFound:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case kErrorBackupIsInput:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENXIO:  // a socket, or a device with nothing behind it
      return kDosAccessDenied;
    case ENOSPC:
#ifdef EDQUOT  // where the system has disk quotas
    case EDQUOT:
#endif
    case EFBIG:
      return kDosDiskWriteError;
    // Any errno not listed here, EIO for one, becomes 100 when reading and 101 when writing.
    default:
      return operation == FileOperation::kRead ? kDosDiskReadError : kDosDiskWriteError;
  }
}

std::string RuntimeErrorMessage(int dos_error, CodeLocation where) {
  char text[48];
  // For example, error 2 at segment 1, offset 0x0A2C gives "Runtime error 002 at 0001:0A2C."; the
  // mask keeps the number to at most five digits inside the 48 bytes.
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", dos_error & 0xFFFF,
                where.segment, where.offset);
  return text;
}

namespace {

void PrintRuntimeError(Console& console, int dos_error, CodeLocation where) {
  SafeOutputFile::AbandonPending();
  // A console that cannot take the message still gets the status.
  (void)console.Flush();
  DosTextWriter(console).Line(RuntimeErrorMessage(dos_error, where));
  (void)console.Flush();
}

}  // namespace

void RuntimeErrorStop(Console& console, int dos_error, CodeLocation where) {
  PrintRuntimeError(console, dos_error, where);
  std::exit(dos_error);
}

// Nothing here allocates: the heap has just refused.
void StopOutOfMemory(Console& console, std::string_view program, CodeLocation where) {
  SafeOutputFile::AbandonPending();
  EndStatusLine();
  (void)console.Flush();
  char text[48];
  // This is the same text as RuntimeErrorMessage plus CR LF, but built in a stack buffer, because
  // a std::string could allocate.
  const int length = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n",
                                   kDosNotEnoughMemory, where.segment, where.offset);
  (void)WriteAll(console.fd(), text, static_cast<std::size_t>(length));
  PrintOutOfMemory(program);
  // std::_Exit runs no destructors or exit handlers, any of which might allocate.
  std::_Exit(kDosNotEnoughMemory);
}

void StopOnFileError(Console& console, int error, FileOperation operation, CodeLocation where,
                     FailedFile file) {
  // One number serves as both the message's number and the exit status.
  const int dos_error = DosErrorNumber(error, operation);
  PrintRuntimeError(console, dos_error, where);
  PrintReason(file.program, file.name, error);
  if (!file.usage_fault.empty()) PrintUsageFault(file.program, file.usage_fault);
  std::exit(dos_error);
}

}  // namespace kv
