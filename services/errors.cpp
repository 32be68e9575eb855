#include "services/errors.h"

#include <sys/stat.h>

#include <cerrno>

namespace pxm {

const char* ErrorName(int code) {
  switch (code) {
    case kIllegalFunctionCall: return "Unzulässiger Funktionsaufruf";
    case kOverflow: return "Überlauf";
    case kOutOfMemory: return "Nicht genügend Speicher";
    case kOutOfStringSpace: return "Nicht genügend Zeichenkettenspeicher";
    case kBadFileNameOrNumber: return "Falscher Dateiname oder falsche Dateinummer";
    case kFileNotFound: return "Datei nicht gefunden";
    case kBadFileMode: return "Falscher Dateimodus";
    case kFileAlreadyOpen: return "Datei bereits geöffnet";
    case kDeviceIoError: return "Ein-/Ausgabefehler des Geräts";
    case kDiskFull: return "Datenträger voll";
    case kInputPastEndOfFile: return "Lesen hinter dem Dateiende";
    case kBadFileName: return "Ungültiger Dateiname";
    case kTooManyFiles: return "Zu viele Dateien";
    case kDeviceUnavailable: return "Gerät nicht verfügbar";
    case kPermissionDenied: return "Zugriff verweigert";
    case kDiskNotReady: return "Datenträger nicht bereit";
    case kDiskMediaError: return "Datenträgerfehler";
    case kPathFileAccessError: return "Fehler beim Pfad- oder Dateizugriff";
    case kPathNotFound: return "Pfad nicht gefunden";
    default: return "Unbekannter Fehler";
  }
}

RuntimeError::RuntimeError(int code) : code_(code), what_("Fehler " + std::to_string(code) + ": " + ErrorName(code)) {}

void RaiseError(int code) { throw RuntimeError(code); }

int ErrorCodeFromErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT: return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    // A file grown to the size limit of its process (ulimit -f) is as full as
    // the disk can be for it.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case ENOTDIR: return kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return kBadFileName;
    case EIO: return kDeviceIoError;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    // A loop of symbolic links is a path that leads nowhere, whichever program
    // meets it and however it meets it.
    case ELOOP:
    case EISDIR:
    case EBUSY: return kPathFileAccessError;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    case ENOMEM: return kOutOfMemory;
    default: return kDeviceIoError;
  }
}

int ErrorCodeForPath(int errnoValue, const std::string& path) {
  if (errnoValue == ENOENT) {
    auto slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // A folder removed while a program works in it is still there for stat, but
    // with no links left.
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_nlink == 0) return kPathNotFound;
  }
  return ErrorCodeFromErrno(errnoValue);
}

}  // namespace pxm
