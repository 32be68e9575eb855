// The editor's handler of run-time errors: records the error in "error.dat" for
// the Kestrix analysis tool, tells the user, waits for a key and ends the editor.
#pragma once

#include <string>

namespace pxm {

// Every end through the report is a failure for whoever started the editor.
constexpr int kErrorReportStatus = 1;
// The report itself failed (for example "error.dat" cannot be written).
constexpr int kErrorReportFailedStatus = 2;

// When the report comes. A start from a picture named on the command line (a
// file manager's double-click) that fails before the user could draw tells
// why in the window as well, in German, for up to five seconds or until a key:
// such a start often has no terminal that would show standard error.
enum class ReportMoment { kWhileEditing, kGivenPictureStart };

[[noreturn]] void ErrorReport(int code, ReportMoment moment = ReportMoment::kWhileEditing);

// A start from a named picture that failed before the error report could
// run: the message (UTF-8) in the window, for up to five seconds or until a
// key; then the program ends with the status.
[[noreturn]] void EndWithStartFailure(const std::string& message, int status);

}  // namespace pxm
