// The editor's handler of run-time errors: records the error in "error.dat" for
// the Kestrix analysis tool, tells the user, waits for a key and ends the editor.
#pragma once

namespace pxm {

// Every end through the report is a failure for whoever started the editor.
constexpr int kErrorReportStatus = 1;
// The report itself failed (for example "error.dat" cannot be written).
constexpr int kErrorReportFailedStatus = 2;

[[noreturn]] void ErrorReport(int code);

}  // namespace pxm
