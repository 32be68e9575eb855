// The files the editor names itself, all in the current folder. Each is always
// the running user's own file with one name: another user's file, or a second
// name of any file, found under one of them is replaced, never written.
#pragma once

#include <string_view>

namespace pxm {

inline constexpr std::string_view kWorkFileName = "NEWLINE.DAT";
inline constexpr std::string_view kBackupFileName = "NEWLINE.BAK";
inline constexpr std::string_view kHeaderScratchName = "TEST.DAT";
inline constexpr std::string_view kErrorReportName = "error.dat";

}  // namespace pxm
