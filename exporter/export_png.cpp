// pxrender replays a picture exactly as the editor loads it (the same header
// check, header reader, renderer and drawing code) into the screen's framebuffer
// and writes that frame as a PNG. No display is started: the screen lives in
// memory alone.
#include "exporter/export_png.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/batch_export.h"
#include "exporter/picture_export.h"
#include "exporter/thumbnail.h"
#include "exporter/timelapse.h"
#include "images/png_writer.h"
#include "picture/channels.h"
#include "program/command_line.h"
#include "services/display_backend.h"
#include "services/errors.h"

namespace pxm {

namespace {

// These limits are repeated as plain digits in the usage errors of ParseArguments, and the scale
// range also in kHelp. Changing one here moves the check but not the text, so both have to be
// edited together.
constexpr int kMaxScale = 8;
constexpr int kMaxFrames = 100000;
constexpr int kMaxJobs = 1024;
constexpr double kMaxSeconds = 3600;

// Printed to standard error after each usage error. kHelp repeats these four call forms as text of
// its own, so a new form has to be added in both places.
constexpr std::string_view kUsage =
    "Aufruf: pxrender BILD.PXM AUSGABE.png [--scale N]\n"
    "        pxrender --outdir ORDNER [-j N] [--scale N] BILD.PXM...\n"
    "        pxrender BILD.PXM AUSGABE.gif --timelapse [--frames N] [--seconds S] [--scale N] [-j N]\n"
    "        pxrender --thumbnail GRÖSSE BILD.PXM AUSGABE\n";

// The help is the title, the usage and these details.
constexpr std::string_view kHelpTitle = "pxrender – wandelt ein Pixmora-Bild in eine PNG-Datei um.\n";

constexpr std::string_view kHelpDetails =
    "Das Bild wird wie im Editor aus seinen Einträgen aufgebaut, in seinem eigenen\n"
    "Bildschirmmodus und mit denselben Zeichenroutinen, und in der Größe des Modus\n"
    "mit den genauen Farben seiner Palette gespeichert (Modus 12: 640×480,\n"
    "Modus 13: 320×200). Es öffnet sich kein Fenster. Die Endung der Ausgabe\n"
    "bestimmt das Format: .png, mit --timelapse .gif (groß oder klein geschrieben);\n"
    "\"-\" schreibt das PNG auf die Standardausgabe.\n"
    "\n"
    "  --scale N   vergrößert jeden Bildpunkt N-fach (N von 1 bis 8); Modus 13\n"
    "              wird dabei wie auf dem Monitor auf 4:3 gestreckt.\n"
    "  --outdir ORDNER\n"
    "              wandelt alle genannten Bilder in einem Lauf um: jedes wird zu\n"
    "              ORDNER/NAME.png (NAME: der Dateiname des Bildes ohne Endung),\n"
    "              genau dieselbe Datei wie bei einem einzelnen Aufruf. Ein Bild,\n"
    "              das misslingt, hält die anderen nicht auf; jedes wird mit\n"
    "              Fehlernummer und Zeile gemeldet. Zwei Bilder gleichen Namens\n"
    "              werden abgewiesen. Am Terminal zeigt eine Zeile den Fortschritt.\n"
    "  -j N        so viele Bilder (bei --timelapse: Einzelbilder) zugleich, je\n"
    "              eins auf einem Prozessorkern (Vorgabe: alle Kerne).\n"
    "  --timelapse schreibt statt des Bildes ein animiertes GIF, das zeigt, wie das\n"
    "              Bild entstand: vom leeren Bildschirm Eintrag für Eintrag bis zum\n"
    "              fertigen Bild, das danach zwei Sekunden stehen bleibt.\n"
    "  --frames N  Zahl der Einzelbilder (Vorgabe 250; höchstens eins je Eintrag).\n"
    "  --seconds S Dauer des Aufbaus in Sekunden (Vorgabe 10; höchstens 25 Bilder\n"
    "              je Sekunde).\n"
    "  --thumbnail GRÖSSE\n"
    "              schreibt eine Vorschau für Dateimanager: das Bild in 4:3 auf\n"
    "              GRÖSSE Punkte Breite (1 bis 2048) verkleinert, jeder Punkt der\n"
    "              Mittelwert der Bildpunkte, die er deckt, als RGB-PNG unter\n"
    "              jedem Namen, den der Dateimanager gibt (\"-\": Standardausgabe).\n"
    "  --help      zeigt diese Hilfe.\n"
    "  --version   zeigt die Version.\n"
    "\n"
    "Rückgabewert: 0, wenn die Ausgabedatei geschrieben wurde (mit --outdir: alle);\n"
    "1 bei einer Datei, die kein Pixmora-1.0-Bild ist, und bei jedem Fehler beim\n"
    "Lesen, Zeichnen oder Schreiben (die Meldung nennt die Fehlernummer und die\n"
    "Zeile der Bilddatei); 2 bei falschem Aufruf. Nach einem Fehler bleibt eine\n"
    "vorhandene AUSGABE.png unverändert, und es bleibt keine halb geschriebene\n"
    "Datei zurück.\n";

// The options as getopt_long hands them back: the short ones by their letter,
// the others by a code above every character.
enum Option : int {
  kHelp = 'h',
  kJobs = 'j',
  kVersion = 256,
  kScale,
  kThumbnail,
  kTimelapse,
  kFrames,
  kSeconds,
  kOutdir,
};

// One rule for each option: the name a user types, whether a value follows,
// and for a value the range a whole number must lie in and the message for a
// value out of the rule, which stands for a missing value too unless that has
// its own.
struct OptionRule {
  Option option;
  std::string_view name;
  bool takesValue = false;
  int lowest = 0;
  int highest = 0;
  std::string_view badValue = {};
  std::string_view missingValue = {};
};

constexpr OptionRule kOptionRules[] = {
    {kHelp, "--help"},
    {kVersion, "--version"},
    {kScale, "--scale", true, 1, kMaxScale, "--scale nimmt eine ganze Zahl von 1 bis 8", "--scale braucht eine Zahl"},
    {kThumbnail, "--thumbnail", true, kMinThumbnailSize, kMaxThumbnailSize,
     "--thumbnail nimmt eine ganze Zahl von 1 bis 2048"},
    {kTimelapse, "--timelapse"},
    {kFrames, "--frames", true, 1, kMaxFrames, "--frames nimmt eine ganze Zahl von 1 bis 100000"},
    {kSeconds, "--seconds", true, 0, 0, "--seconds nimmt eine Zahl über 0 bis 3600"},
    {kOutdir, "--outdir", true, 0, 0, "--outdir braucht einen Ordner"},
    {kJobs, "-j", true, 1, kMaxJobs, "-j nimmt eine ganze Zahl von 1 bis 1024"},
};

struct Arguments {
  std::string picturePath;
  // The PNG, the timelapse's GIF or the thumbnail; "-" is standard output.
  std::string outputPath;
  int scale = kNativeSize;
  bool timelapse = false;
  TimelapseOptions timelapseOptions;
  // A batch: every picture into this folder.
  std::string outputFolder;
  std::vector<std::string> pictures;
  int jobs = DefaultJobs();
  // A thumbnail of this size when above 0.
  int thumbnailSize = 0;
  // The arguments that are no options, in their order.
  std::vector<std::string> positional;
  bool framesOrSecondsGiven = false;
  bool jobsGiven = false;
  bool scaleGiven = false;
};

// Always returns 2, the exit status for a wrong call, so a caller can report and leave in one
// return statement.
int UsageError(std::string_view problem) {
  std::cerr << "pxrender: " << problem << "\n" << kUsage;
  return 2;
}

// Takes the text only if all of it is one decimal number within the bounds, both included. For
// --scale, "8" passes; "8x" stops one character before the end, "" and "+8" do not parse, and a
// number too large for int sets failure. "12" parses but is above 8: the result is false although
// value already holds 12, so callers must give up on false.
bool ParseWhole(std::string_view text, int& value, int lowest, int highest) {
  const char* end = text.data() + text.size();
  auto [stop, failure] = std::from_chars(text.data(), end, value);
  return failure == std::errc() && stop == end && value >= lowest && value <= highest;
}

// Works like ParseWhole, with fractions and exponents allowed. from_chars also accepts "inf" and
// "nan"; the first fails the upper bound and the second fails every comparison, so neither gets
// through.
bool ParseSeconds(std::string_view text, double& seconds) {
  const char* end = text.data() + text.size();
  auto [stop, failure] = std::from_chars(text.data(), end, seconds);
  return failure == std::errc() && stop == end && seconds > 0 && seconds <= kMaxSeconds;
}

const OptionRule* RuleOf(int option) {
  for (const OptionRule& rule : kOptionRules) {
    if (rule.option == option) return &rule;
  }
  return nullptr;
}

// getopt_long takes a long option by any unambiguous start of its name and a
// short one inside a group ("-hx"); pxrender takes only the whole word, "-h" alone,
// and -j with its number joined or apart, so anything else is refused by name.
bool WrittenWhole(std::string_view argument, const OptionRule& rule) {
  if (rule.option == kJobs) return true;
  if (rule.option == kHelp && argument == "-h") return true;
  return argument == rule.name ||
         (rule.takesValue && argument.starts_with(rule.name) && argument[rule.name.size()] == '=');
}

// Stores the value of an option that takes one; false when the value breaks its rule.
bool TakeValue(const OptionRule& rule, std::string_view value, Arguments& arguments) {
  switch (rule.option) {
    case kScale: arguments.scaleGiven = true; return ParseWhole(value, arguments.scale, rule.lowest, rule.highest);
    case kThumbnail: return ParseWhole(value, arguments.thumbnailSize, rule.lowest, rule.highest);
    case kFrames:
      arguments.framesOrSecondsGiven = true;
      return ParseWhole(value, arguments.timelapseOptions.frames, rule.lowest, rule.highest);
    case kSeconds:
      arguments.framesOrSecondsGiven = true;
      return ParseSeconds(value, arguments.timelapseOptions.seconds);
    case kOutdir: arguments.outputFolder = value; return !value.empty();
    case kJobs: arguments.jobsGiven = true; return ParseWhole(value, arguments.jobs, rule.lowest, rule.highest);
    default: return false;
  }
}

// Reads the options and collects the other arguments, in their order. Returns
// -1 when the call goes on, otherwise the exit status (after --help or
// --version, or a refused option).
int ReadOptions(int argc, char** argv, Arguments& arguments) {
  std::vector<option> longOptions;
  for (const OptionRule& rule : kOptionRules) {
    if (rule.name.starts_with("--")) {
      longOptions.push_back(
          {rule.name.data() + 2, rule.takesValue ? required_argument : no_argument, nullptr, rule.option});
    }
  }
  longOptions.push_back({});
  // "-": every argument that is no option comes back in its place (as 1), so the
  // order of the messages is the order of the arguments, whatever POSIXLY_CORRECT
  // says; ":": a missing value comes back as ':' rather than as '?'.
  constexpr const char* kShortOptions = "-:hj:";
  opterr = 0;
  optind = 0;
  for (;;) {
    // Every option is taken or refused from the start of its argument, so the
    // argument being read is always the one at optind.
    const int next = std::max(optind, 1);
    const std::string_view argument = next < argc ? argv[next] : "";
    const int option = getopt_long(argc, argv, kShortOptions, longOptions.data(), nullptr);
    if (option == -1) break;
    if (option == 1) {
      arguments.positional.emplace_back(optarg);
      continue;
    }
    const OptionRule* rule = RuleOf(option == ':' ? optopt : option);
    if (option == '?' || rule == nullptr || !WrittenWhole(argument, *rule)) {
      return UsageError("unbekannte Option " + std::string(argument));
    }
    if (option == ':') return UsageError(rule->missingValue.empty() ? rule->badValue : rule->missingValue);
    if (rule->option == kHelp) {
      std::cout << kHelpTitle << "\n" << kUsage << "\n" << kHelpDetails;
      return 0;
    }
    if (rule->option == kVersion) {
      PrintVersion("pxrender");
      return 0;
    }
    if (rule->option == kTimelapse) {
      arguments.timelapse = true;
    } else if (!TakeValue(*rule, optarg, arguments)) {
      return UsageError(rule->badValue);
    }
  }
  // After "--" every argument is a name.
  for (int i = optind; i < argc; ++i) arguments.positional.emplace_back(argv[i]);
  return -1;
}

// True when both paths name one existing file, also through a link or a second
// name: the output written there would replace the picture it was drawn from.
bool SameFile(const std::string& picturePath, const std::string& outputPath) {
  struct stat picture {};
  struct stat output {};
  return ::stat(picturePath.c_str(), &picture) == 0 && ::stat(outputPath.c_str(), &output) == 0 &&
         picture.st_dev == output.st_dev && picture.st_ino == output.st_ino;
}

// Returns the extension with its dot, or "" when there is none. The folder part is cut off first,
// so a dot in it does not count: "out.d/BILD" gives "", "out.d/BILD.PNG" gives ".png". Only A to Z
// are lowered, which leaves the bytes of UTF-8 letters as they are.
std::string LowerCaseExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// The output's name says what it holds, so a name that says otherwise is
// refused before anything is written: a GIF under .png (or a PNG under .bmp)
// would open as the wrong kind of file, or not at all.
int CheckOutputName(const std::string& path, bool timelapse) {
  // Has to come before the extension test, because "-" has no extension and would be refused as an
  // unknown format.
  if (path == kStandardOutputName) {
    if (timelapse) return UsageError("--timelapse schreibt eine GIF-Datei, nicht auf die Standardausgabe");
    return -1;
  }
  const std::string extension = LowerCaseExtension(path);
  if (extension == ".png") {
    if (timelapse) return UsageError(path + ": --timelapse schreibt ein GIF, der Name muss auf .gif enden");
    return -1;
  }
  if (extension == ".gif") {
    if (!timelapse) return UsageError(path + ": ein GIF entsteht nur mit --timelapse, ein PNG braucht .png");
    return -1;
  }
  return UsageError(path + ": unbekanntes Format; die Ausgabe muss auf .png enden (mit --timelapse auf .gif)");
}

// Which run the options ask for (a thumbnail, a batch, a timelapse or a PNG) and
// whether they and the names fit it. Returns -1 when they do, otherwise the exit
// status.
int CheckCall(Arguments& arguments) {
  std::vector<std::string>& positional = arguments.positional;
  if (arguments.framesOrSecondsGiven && !arguments.timelapse) {
    return UsageError("--frames und --seconds gehen nur mit --timelapse");
  }
  if (arguments.thumbnailSize > 0) {
    if (arguments.timelapse || arguments.framesOrSecondsGiven || arguments.jobsGiven || arguments.scaleGiven ||
        !arguments.outputFolder.empty()) {
      return UsageError("--thumbnail geht mit keiner anderen Option");
    }
    if (positional.size() != 2) return UsageError("--thumbnail braucht eine Bilddatei und eine Ausgabe");
  } else if (!arguments.outputFolder.empty()) {
    if (arguments.timelapse) return UsageError("--timelapse geht nicht mit --outdir");
    if (positional.empty()) return UsageError("Bilddateien fehlen");
    arguments.pictures = std::move(positional);
    return -1;
  } else {
    if (positional.size() < 2) return UsageError("Bilddatei und PNG-Datei fehlen");
    if (positional.size() > 2) return UsageError("zu viele Argumente");
    if (arguments.jobsGiven && !arguments.timelapse) return UsageError("-j geht nur mit --outdir oder --timelapse");
  }
  arguments.picturePath = positional[0];
  arguments.outputPath = positional[1];
  if (arguments.outputPath != kStandardOutputName && SameFile(arguments.picturePath, arguments.outputPath)) {
    return UsageError(arguments.timelapse ? "die GIF-Datei würde die Bilddatei überschreiben"
                                          : "die PNG-Datei würde die Bilddatei überschreiben");
  }
  // A file manager hands the thumbnail a temporary name of its own choosing,
  // often without an extension, so only the other outputs are named by kind.
  if (arguments.thumbnailSize == 0) return CheckOutputName(arguments.outputPath, arguments.timelapse);
  return -1;
}

// Returns -1 when the arguments are complete, otherwise the exit status.
int ParseArguments(int argc, char** argv, Arguments& arguments) {
  if (int status = ReadOptions(argc, argv, arguments); status >= 0) return status;
  return CheckCall(arguments);
}

int RenderTimelapse(const Arguments& arguments) {
  TimelapseOptions options = arguments.timelapseOptions;
  options.scale = arguments.scale;
  options.threads = arguments.jobs;
  const ExportOutcome outcome = ExportTimelapse(arguments.picturePath, arguments.outputPath, options);
  if (outcome.result == ExportResult::kWritten) return 0;
  std::cerr << OutcomeMessage(outcome, arguments.picturePath, arguments.outputPath);
  return 1;
}

}  // namespace

int RunPxrender(int argc, char** argv) {
  Arguments arguments;
  int status = ParseArguments(argc, argv, arguments);
  if (status >= 0) return status;
  try {
    if (!arguments.outputFolder.empty()) {
      return ExportBatch(arguments.pictures, arguments.outputFolder, arguments.scale, arguments.jobs);
    }
    if (arguments.timelapse) return RenderTimelapse(arguments);
    if (arguments.thumbnailSize > 0) {
      ExportOutcome outcome = ExportThumbnail(arguments.picturePath, arguments.outputPath, arguments.thumbnailSize);
      std::cerr << OutcomeMessage(outcome, arguments.picturePath, arguments.outputPath);
      return outcome.result == ExportResult::kWritten ? 0 : 1;
    }
    ExportOutcome outcome = ExportPicturePng(arguments.picturePath, arguments.outputPath, arguments.scale);
    std::cerr << OutcomeMessage(outcome, arguments.picturePath, arguments.outputPath);
    return outcome.result == ExportResult::kWritten ? 0 : 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "pxrender: " << ErrorText(kOutOfMemory) << "\n";
    return 1;
  }
}

}  // namespace pxm
