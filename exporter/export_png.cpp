// pxrender replays a picture exactly as the editor loads it (the same header
// check, header reader, renderer and drawing code) into the screen's framebuffer
// and writes that frame as a PNG. No display is started: the screen lives in
// memory alone.
#include "exporter/export_png.h"

#include <sys/stat.h>
#include <unistd.h>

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

constexpr int kMaxScale = 8;
constexpr int kMaxFrames = 100000;
constexpr int kMaxJobs = 1024;
constexpr double kMaxSeconds = 3600;

constexpr std::string_view kUsage =
    "Aufruf: pxrender BILD.PXM AUSGABE.png [--scale N]\n"
    "        pxrender --outdir ORDNER [-j N] [--scale N] BILD.PXM...\n"
    "        pxrender BILD.PXM AUSGABE.gif --timelapse [--frames N] [--seconds S] [--scale N] [-j N]\n"
    "        pxrender --thumbnail GRÖSSE BILD.PXM AUSGABE\n";

constexpr std::string_view kHelp =
    "pxrender – wandelt ein Pixmora-Bild in eine PNG-Datei um.\n"
    "\n"
    "Aufruf: pxrender BILD.PXM AUSGABE.png [--scale N]\n"
    "        pxrender --outdir ORDNER [-j N] [--scale N] BILD.PXM...\n"
    "        pxrender BILD.PXM AUSGABE.gif --timelapse [--frames N] [--seconds S] [--scale N] [-j N]\n"
    "        pxrender --thumbnail GRÖSSE BILD.PXM AUSGABE\n"
    "\n"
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

struct Arguments {
  std::string picturePath;
  std::string pngPath;
  int scale = kNativeSize;
  bool timelapse = false;
  TimelapseOptions timelapseOptions;
  // A batch: every picture into this folder.
  std::string outputFolder;
  std::vector<std::string> pictures;
  int jobs = DefaultJobs();
  // A thumbnail of this size when above 0.
  int thumbnailSize = 0;
};

int UsageError(std::string_view problem) {
  std::cerr << "pxrender: " << problem << "\n" << kUsage;
  return 2;
}

bool ParseWhole(std::string_view text, int& value, int lowest, int highest) {
  const char* end = text.data() + text.size();
  auto [stop, failure] = std::from_chars(text.data(), end, value);
  return failure == std::errc() && stop == end && value >= lowest && value <= highest;
}

bool ParseSeconds(std::string_view text, double& seconds) {
  const char* end = text.data() + text.size();
  auto [stop, failure] = std::from_chars(text.data(), end, seconds);
  return failure == std::errc() && stop == end && seconds > 0 && seconds <= kMaxSeconds;
}

// "--name VALUE" or "--name=VALUE"; false when the value is missing.
bool OptionValue(int argc, char** argv, int& i, std::string_view name, std::string_view& value) {
  std::string_view argument = argv[i];
  if (argument == name) {
    if (i + 1 >= argc) return false;
    value = argv[++i];
  } else {
    value = argument.substr(name.size() + 1);
  }
  return true;
}

bool IsOption(std::string_view argument, std::string_view name) {
  return argument == name ||
         (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=');
}

// True when both paths name one existing file, also through a link or a second
// name: the PNG written there would replace the picture it was drawn from.
bool SameFile(const std::string& picturePath, const std::string& pngPath) {
  struct stat picture {};
  struct stat png {};
  return ::stat(picturePath.c_str(), &picture) == 0 && ::stat(pngPath.c_str(), &png) == 0 &&
         picture.st_dev == png.st_dev && picture.st_ino == png.st_ino;
}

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

// Returns -1 when the arguments are complete, otherwise the exit status.
int ParseArguments(int argc, char** argv, Arguments& arguments) {
  std::vector<std::string> positional;
  bool optionsEnded = false;
  bool framesOrSecondsGiven = false;
  bool jobsGiven = false;
  bool scaleGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      std::cout << kHelp;
      return 0;
    }
    if (!optionsEnded && argument == "--version") {
      PrintVersion("pxrender");
      return 0;
    }
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && IsOption(argument, "--scale")) {
      std::string_view value;
      if (!OptionValue(argc, argv, i, "--scale", value)) return UsageError("--scale braucht eine Zahl");
      if (!ParseWhole(value, arguments.scale, 1, kMaxScale)) {
        return UsageError("--scale nimmt eine ganze Zahl von 1 bis 8");
      }
      scaleGiven = true;
    } else if (!optionsEnded && IsOption(argument, "--thumbnail")) {
      std::string_view value;
      if (!OptionValue(argc, argv, i, "--thumbnail", value) ||
          !ParseWhole(value, arguments.thumbnailSize, kMinThumbnailSize, kMaxThumbnailSize)) {
        return UsageError("--thumbnail nimmt eine ganze Zahl von 1 bis 2048");
      }
    } else if (!optionsEnded && argument == "--timelapse") {
      arguments.timelapse = true;
    } else if (!optionsEnded && IsOption(argument, "--frames")) {
      std::string_view value;
      if (!OptionValue(argc, argv, i, "--frames", value) ||
          !ParseWhole(value, arguments.timelapseOptions.frames, 1, kMaxFrames)) {
        return UsageError("--frames nimmt eine ganze Zahl von 1 bis 100000");
      }
      framesOrSecondsGiven = true;
    } else if (!optionsEnded && IsOption(argument, "--seconds")) {
      std::string_view value;
      if (!OptionValue(argc, argv, i, "--seconds", value) || !ParseSeconds(value, arguments.timelapseOptions.seconds)) {
        return UsageError("--seconds nimmt eine Zahl über 0 bis 3600");
      }
      framesOrSecondsGiven = true;
    } else if (!optionsEnded && IsOption(argument, "--outdir")) {
      std::string_view value;
      if (!OptionValue(argc, argv, i, "--outdir", value) || value.empty()) {
        return UsageError("--outdir braucht einen Ordner");
      }
      arguments.outputFolder = value;
    } else if (!optionsEnded && argument.starts_with("-j")) {
      // "-j N" or "-jN".
      std::string_view value = argument.substr(2);
      if (value.empty() && i + 1 < argc) value = argv[++i];
      if (!ParseWhole(value, arguments.jobs, 1, kMaxJobs)) return UsageError("-j nimmt eine ganze Zahl von 1 bis 1024");
      jobsGiven = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return UsageError("unbekannte Option " + std::string(argument));
    } else {
      positional.emplace_back(argument);
    }
  }
  if (framesOrSecondsGiven && !arguments.timelapse) {
    return UsageError("--frames und --seconds gehen nur mit --timelapse");
  }
  if (arguments.thumbnailSize > 0) {
    if (arguments.timelapse || framesOrSecondsGiven || jobsGiven || scaleGiven || !arguments.outputFolder.empty()) {
      return UsageError("--thumbnail geht mit keiner anderen Option");
    }
    if (positional.size() != 2) return UsageError("--thumbnail braucht eine Bilddatei und eine Ausgabe");
    arguments.picturePath = positional[0];
    arguments.pngPath = positional[1];
  } else if (!arguments.outputFolder.empty()) {
    if (arguments.timelapse) return UsageError("--timelapse geht nicht mit --outdir");
    if (positional.empty()) return UsageError("Bilddateien fehlen");
    arguments.pictures = std::move(positional);
    return -1;
  } else {
    if (positional.size() < 2) return UsageError("Bilddatei und PNG-Datei fehlen");
    if (positional.size() > 2) return UsageError("zu viele Argumente");
    if (jobsGiven && !arguments.timelapse) return UsageError("-j geht nur mit --outdir oder --timelapse");
    arguments.picturePath = positional[0];
    arguments.pngPath = positional[1];
  }
  if (arguments.pngPath != kStandardOutputName && SameFile(arguments.picturePath, arguments.pngPath)) {
    return UsageError(arguments.timelapse ? "die GIF-Datei würde die Bilddatei überschreiben"
                                          : "die PNG-Datei würde die Bilddatei überschreiben");
  }
  // A file manager hands the thumbnail a temporary name of its own choosing,
  // often without an extension, so only the other outputs are named by kind.
  if (arguments.thumbnailSize == 0) {
    if (int status = CheckOutputName(arguments.pngPath, arguments.timelapse); status >= 0) return status;
  }
  return -1;
}

int RenderTimelapse(const Arguments& arguments) {
  TimelapseOptions options = arguments.timelapseOptions;
  options.scale = arguments.scale;
  options.threads = arguments.jobs;
  const ExportOutcome outcome = ExportTimelapse(arguments.picturePath, arguments.pngPath, options);
  if (outcome.result == ExportResult::kWritten) return 0;
  std::cerr << OutcomeMessage(outcome, arguments.picturePath, arguments.pngPath);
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
      ExportOutcome outcome = ExportThumbnail(arguments.picturePath, arguments.pngPath, arguments.thumbnailSize);
      std::cerr << OutcomeMessage(outcome, arguments.picturePath, arguments.pngPath);
      return outcome.result == ExportResult::kWritten ? 0 : 1;
    }
    ExportOutcome outcome = ExportPicturePng(arguments.picturePath, arguments.pngPath, arguments.scale);
    std::cerr << OutcomeMessage(outcome, arguments.picturePath, arguments.pngPath);
    return outcome.result == ExportResult::kWritten ? 0 : 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "pxrender: " << ErrorText(kOutOfMemory) << "\n";
    return 1;
  }
}

}  // namespace pxm
