// Run-time errors of the toolkit. Every failing operation of the screen, the
// keyboard or the files raises a RuntimeError carrying one code of the table
// below; the editor's error report catches them all in one place.
#pragma once

#include <exception>
#include <string>

namespace pxm {

enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The German name of an error code, in UTF-8 (for messages on standard error and
// for tools); "Unbekannter Fehler" for a code not in the table.
const char* ErrorName(int code);

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int code);
  int code() const { return code_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int code_;
  std::string what_;
};

[[noreturn]] void RaiseError(int code);

// Maps an errno value of a failed file operation to the table's code.
int ErrorCodeFromErrno(int errnoValue);
// As ErrorCodeFromErrno, for a failure to open the named file: a file missing
// because its folder is missing (also the current folder, removed while the
// program runs) is 76 (path not found) rather than 53.
int ErrorCodeForPath(int errnoValue, const std::string& path);

}  // namespace pxm
