#include "program/command_line.h"

#include <iostream>
#include <string>

#include "program/version.h"

namespace pxm {

void PrintVersion(std::string_view programName) {
  std::cout << programName << " (Pixmora) " << PIXMORA_VERSION << "\n";
}

int HandleArgumentsOfDialogueProgram(int argc, char** argv, std::string_view programName, std::string_view help,
                                     std::string* picture) {
  if (argc < 2) return -1;
  std::string_view argument = argv[1];
  // "-" and "" name no file: they are refused as any argument not taken.
  const auto isPicture = [&](std::string_view candidate) {
    return picture != nullptr && !candidate.empty() && candidate[0] != '-';
  };
  if (argc == 2 && isPicture(argument)) {
    *picture = argument;
    return -1;
  }
  if (argc == 2 && (argument == "--help" || argument == "-h")) {
    std::cout << help;
    return 0;
  }
  if (argc == 2 && argument == "--version") {
    PrintVersion(programName);
    return 0;
  }
  // The first argument that is not taken is named; two that are is one too many.
  std::string problem = "zu viele Argumente";
  for (int i = 1; i < argc; ++i) {
    argument = argv[i];
    if (argument == "--help" || argument == "-h" || argument == "--version" || isPicture(argument)) continue;
    problem = (argument.size() > 1 && argument[0] == '-' ? "unbekannte Option " : "unbekanntes Argument ") +
              std::string(argument);
    break;
  }
  std::cerr << programName << ": " << problem << "\n"
            << "Aufruf: " << programName
            << (picture != nullptr ? " [BILD.PXM | --help | --version]\n" : " [--help | --version]\n");
  return kUsageStatus;
}

}  // namespace pxm
