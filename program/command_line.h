// The command-line conventions all three programs keep: --help (also -h) and
// --version print to standard output and end with status 0; an argument a
// program does not take is refused with a message and the usage line on
// standard error and status 2, rather than being ignored.
#pragma once

#include <string>
#include <string_view>

namespace pxm {

constexpr int kUsageStatus = 2;

// "pxedit (Pixmora) 1.0", the version being the toolkit's.
void PrintVersion(std::string_view programName);

// For the programs that take no arguments but these two, and, where picture is
// given, one picture file (an argument that is no option) stored there. Returns
// the exit status when the program should end here, or -1 when it should run.
int HandleArgumentsOfDialogueProgram(int argc, char** argv, std::string_view programName, std::string_view help,
                                     std::string* picture = nullptr);

}  // namespace pxm
