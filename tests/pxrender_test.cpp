// pxrender end to end: the sample pictures rendered to PNG files and read back
// pixel by pixel, the enlarged forms, and every way a run can fail, each of
// which must leave an existing output file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::ReadFileBytes;
using test::ReadPng;
using test::RgbImage;
using test::RunProgram;
using test::ScratchDir;
using test::WriteFileBytes;

struct Pixel {
  int x, y;
  unsigned char r, g, b;
};

std::string PixelAt(const RgbImage& image, int x, int y) {
  const std::uint32_t rgb = image.At(x, y);
  return std::to_string(rgb >> 16) + "," + std::to_string((rgb >> 8) & 0xff) + "," + std::to_string(rgb & 0xff);
}

std::string Sample(const std::string& name) { return std::string(PIXMORA_SOURCE_DIR) + "/samples/" + name; }

ProgramResult Pxrender(const ScratchDir& dir, std::vector<std::string> args) {
  return RunProgram(PXRENDER_PATH, "", dir.path(), std::move(args));
}

// 6-bit VGA values as 8-bit: 21 -> 85, 42 -> 170, 63 -> 255.
TEST(PxrenderTest, SamplesRenderAtNativeSizeWithExactColours) {
  struct Row {
    const char* picture;
    int width, height;
    std::vector<Pixel> pixels;
  } rows[] = {
      {"HAUS.PXM",
       640,
       480,
       {{5, 5, 85, 85, 255},        // sky, colour 9
        {5, 380, 0, 170, 0},        // meadow, colour 2
        {540, 80, 255, 255, 85},    // filled sun, colour 14
        {300, 180, 170, 0, 0},      // filled roof, colour 4
        {215, 260, 85, 255, 255},   // window, colour 11
        {232, 250, 255, 255, 255},  // window frame, colour 15
        {314, 360, 255, 255, 85},   // door knob point, colour 14
        {600, 470, 0, 0, 0}}},      // caption band, colour 0
      {"REGENBOG.PXM",
       320,
       200,
       {{160, 88, 255, 0, 0},     // outer rainbow band, colour 40
        {270, 190, 0, 190, 255},  // pond, colour 53: 0, 47, 63
        {0, 100, 255, 255, 255},  // frame, colour 15
        {300, 196, 0, 170, 0},    // near hill, colour 2
        {100, 196, 0, 113, 0}}},  // far hill, colour 120: 0, 28, 0
      {"FARBEN.PXM",
       320,
       200,
       {{10, 29, 0, 0, 0},         // colour 0
        {310, 29, 255, 255, 255},  // colour 15
        {10, 40, 0, 0, 0},         // colour 16, the darkest grey
        {310, 40, 255, 255, 255},  // colour 31, the brightest grey
        {170, 51, 255, 0, 0},      // colour 40: 63, 0, 0
        {250, 51, 255, 255, 0},    // colour 44: 63, 63, 0
        {170, 95, 0, 0, 113},      // colour 104: 0, 0, 28
        {170, 194, 0, 0, 0}}},     // colour 248, black
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    ScratchDir dir("pxrender");
    ProgramResult result = Pxrender(dir, {Sample(row.picture), "out.png"});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    EXPECT_EQ(result.stderrText, "");
    std::optional<RgbImage> image = ReadPng(dir / "out.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, row.width);
    EXPECT_EQ(image->height, row.height);
    for (const Pixel& pixel : row.pixels) {
      std::string expected = std::to_string(pixel.r) + "," + std::to_string(pixel.g) + "," + std::to_string(pixel.b);
      EXPECT_EQ(PixelAt(*image, pixel.x, pixel.y), expected) << "at " << pixel.x << "," << pixel.y;
    }
    // Only the PNG is left: no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

TEST(PxrenderTest, ScaleEnlargesAndStretchesModeThirteenToFourThirds) {
  struct Row {
    const char* picture;
    std::vector<std::string> scaleArgs;
    int width, height;
  } rows[] = {
      {"HAUS.PXM", {"--scale", "1"}, 640, 480},     {"HAUS.PXM", {"--scale", "2"}, 1280, 960},
      {"REGENBOG.PXM", {"--scale", "1"}, 320, 240}, {"REGENBOG.PXM", {"--scale", "2"}, 640, 480},
      {"REGENBOG.PXM", {"--scale=3"}, 960, 720},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.picture) + " " + row.scaleArgs.back());
    ScratchDir dir("pxrender-scale");
    std::vector<std::string> args = {Sample(row.picture), "big.png"};
    args.insert(args.end(), row.scaleArgs.begin(), row.scaleArgs.end());
    ProgramResult result = Pxrender(dir, args);
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    std::optional<RgbImage> image = ReadPng(dir / "big.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, row.width);
    EXPECT_EQ(image->height, row.height);
  }
}

constexpr const char* kHeader12 =
    "PXM10\r\nPixmora File by Tarnwick\r\nBAD.PXM\r\n01-01-1995\r\n10:00:00\r\nT\r\nD\r\n12\r\n";

// Each failure exits with 1, names the problem, and neither writes the PNG nor
// touches one that is already there.
TEST(PxrenderTest, FailuresReportAndLeaveTheOutputAlone) {
  struct Row {
    const char* label;
    std::string fileBytes;  // written as BAD.PXM unless empty
    std::string pictureArg;
    std::string message;
  } rows[] = {
      {"foreign file", "ABC10\r\nx\r\n", "BAD.PXM", "pxrender: BAD.PXM: Datei gefunden, aber keine Pixmora Datei.\n"},
      {"wrong version", "PXM11\r\n", "BAD.PXM", "pxrender: BAD.PXM: Datei gefunden, aber falsche Version.\n"},
      {"empty file", "\x1a", "BAD.PXM", "pxrender: Fehler 62 (Lesen hinter dem Dateiende) in Zeile 1 von BAD.PXM\n"},
      {"short header", "PXM10\r\nsig\r\nname\r\n", "BAD.PXM",
       "pxrender: Fehler 62 (Lesen hinter dem Dateiende) in Zeile 4 von BAD.PXM\n"},
      // Lines 9 to 14 hold a point and the start of a line record; the record
      // that fails is named by its keyword line.
      {"cut-short record", std::string(kHeader12) + "set\r\n 1 \r\n 1 \r\n 4 \r\nL\r\n 10 \r\n", "BAD.PXM",
       "pxrender: Fehler 62 (Lesen hinter dem Dateiende) in Zeile 13 von BAD.PXM\n"},
      {"negative radius", std::string(kHeader12) + "E\r\n 5 \r\n 5 \r\n-3 \r\n 1 \r\nset\r\n", "BAD.PXM",
       "pxrender: Fehler 5 (Unzulässiger Funktionsaufruf) in Zeile 9 von BAD.PXM\n"},
      {"mode the screen lacks",
       "PXM10\r\nPixmora File by Tarnwick\r\nBAD.PXM\r\n01-01-1995\r\n10:00:00\r\nT\r\nD\r\n 14 \r\n", "BAD.PXM",
       "pxrender: Fehler 5 (Unzulässiger Funktionsaufruf) in Zeile 8 von BAD.PXM\n"},
      {"missing file", "", "NONE.PXM", "pxrender: Fehler 53 (Datei nicht gefunden) beim Öffnen von NONE.PXM\n"},
      {"missing folder", "", "nowhere/HAUS.PXM",
       "pxrender: Fehler 76 (Pfad nicht gefunden) beim Öffnen von nowhere/HAUS.PXM\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("pxrender-fail");
    if (!row.fileBytes.empty()) WriteFileBytes(dir / "BAD.PXM", row.fileBytes);
    // One run without an output file, one with an older output file in place.
    for (bool existing : {false, true}) {
      if (existing) WriteFileBytes(dir / "OUT.png", "older picture");
      ProgramResult result = Pxrender(dir, {row.pictureArg, "OUT.png"});
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.stderrText, row.message);
      if (existing) {
        EXPECT_EQ(ReadFileBytes(dir / "OUT.png"), "older picture");
      } else {
        EXPECT_FALSE(fs::exists(dir / "OUT.png"));
      }
      std::size_t expectedEntries = (row.fileBytes.empty() ? 0 : 1) + (existing ? 1 : 0);
      EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator())),
                expectedEntries);
    }
  }
}

// The PNG replaces its target by a rename, which must neither replace a link
// by a file nor anything that is not a plain file.
TEST(PxrenderTest, OutputTargetsOtherThanPlainFiles) {
  ScratchDir dir("pxrender-out");
  ProgramResult missingFolder = Pxrender(dir, {Sample("HAUS.PXM"), "nowhere/out.png"});
  EXPECT_EQ(missingFolder.exitStatus, 1);
  EXPECT_EQ(missingFolder.stderrText, "pxrender: Fehler 76 (Pfad nicht gefunden) beim Schreiben von nowhere/out.png\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));

  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.png");
  for (const char* target : {"pipe.png", "folder.png"}) {
    SCOPED_TRACE(target);
    ProgramResult result = Pxrender(dir, {Sample("HAUS.PXM"), target});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(
        result.stderrText,
        std::string("pxrender: Fehler 75 (Fehler beim Pfad- oder Dateizugriff) beim Schreiben von ") + target + "\n");
  }
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.png"));
  EXPECT_TRUE(fs::is_empty(dir / "folder.png"));

  // A link, here to a file not made yet, stays a link and its file gets the PNG.
  fs::create_directory(dir / "folder");
  fs::create_symlink("folder/real.png", dir / "link.png");
  ProgramResult linked = Pxrender(dir, {Sample("HAUS.PXM"), "link.png"});
  EXPECT_EQ(linked.exitStatus, 0) << linked.stderrText;
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  std::optional<RgbImage> real = ReadPng(dir / "folder" / "real.png");
  ASSERT_TRUE(real);
  EXPECT_EQ(real->width, 640);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "folder"), fs::directory_iterator()), 1);
}

// An output that names the picture itself, directly or through a link or a
// second name, would replace the picture by its PNG.
TEST(PxrenderTest, OutputThatIsThePictureItselfIsRefused) {
  struct Row {
    const char* label;
    const char* pngArg;
  } rows[] = {
      {"same name", "BILD.PXM"},
      {"same file by another path", "./BILD.PXM"},
      {"symbolic link", "link.png"},
      {"hard link", "hard.png"},
  };
  const std::string picture = std::string(kHeader12) + "set\r\n 1 \r\n 1 \r\n 4 \r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("pxrender-self");
    WriteFileBytes(dir / "BILD.PXM", picture);
    fs::create_symlink("BILD.PXM", dir / "link.png");
    fs::create_hard_link(dir / "BILD.PXM", dir / "hard.png");
    ProgramResult result = Pxrender(dir, {"BILD.PXM", row.pngArg});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.stderrText.rfind("pxrender: die PNG-Datei würde die Bilddatei überschreiben\n", 0), 0u)
        << result.stderrText;
    EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), picture);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
  }
}

// The output's name says what it holds: a name that says otherwise is refused
// before anything is written; "-" sends the PNG down a pipe.
TEST(PxrenderTest, OutputFormatFollowsTheName) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string output;   // the file written, "" for none
    std::string magic;    // its first bytes
    std::string message;  // the start of standard error
  } rows[] = {
      {{"x.png"}, 0, "x.png", "\x89PNG", ""},
      {{"X.PNG"}, 0, "X.PNG", "\x89PNG", ""},
      {{"x.Gif", "--timelapse", "--frames", "2"}, 0, "x.Gif", "GIF89a", ""},
      {{"x.png", "--timelapse"},
       2,
       "",
       "",
       "pxrender: x.png: --timelapse schreibt ein GIF, der Name muss auf .gif enden\n"},
      {{"x.gif"}, 2, "", "", "pxrender: x.gif: ein GIF entsteht nur mit --timelapse, ein PNG braucht .png\n"},
      {{"x.bmp"},
       2,
       "",
       "",
       "pxrender: x.bmp: unbekanntes Format; die Ausgabe muss auf .png enden (mit --timelapse auf .gif)\n"},
      {{"x.png.bak"}, 2, "", "", "pxrender: x.png.bak: unbekanntes Format"},
      {{"x"}, 2, "", "", "pxrender: x: unbekanntes Format"},
      {{"a.png/x"}, 2, "", "", "pxrender: a.png/x: unbekanntes Format"},
      {{"-", "--timelapse"},
       2,
       "",
       "",
       "pxrender: --timelapse schreibt eine GIF-Datei, nicht auf die Standardausgabe\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.front() + (row.args.size() > 1 ? " " + row.args[1] : ""));
    ScratchDir dir("pxrender-format");
    std::vector<std::string> args = {Sample("HAUS.PXM")};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ProgramResult result = Pxrender(dir, args);
    EXPECT_EQ(result.exitStatus, row.status);
    EXPECT_EQ(result.stderrText.substr(0, row.message.size()), row.message);
    if (row.output.empty()) {
      EXPECT_TRUE(fs::is_empty(dir.path()));
    } else {
      EXPECT_EQ(ReadFileBytes(dir / row.output).substr(0, row.magic.size()), row.magic);
    }
  }

  ScratchDir dir("pxrender-stdout");
  ASSERT_EQ(Pxrender(dir, {Sample("REGENBOG.PXM"), "file.png", "--scale", "2"}).exitStatus, 0);
  ProgramResult piped = Pxrender(dir, {Sample("REGENBOG.PXM"), "-", "--scale", "2"});
  EXPECT_EQ(piped.exitStatus, 0) << piped.stderrText;
  EXPECT_EQ(piped.stdoutText, ReadFileBytes(dir / "file.png"));
  ProgramResult thumbnail = Pxrender(dir, {"--thumbnail", "64", Sample("REGENBOG.PXM"), "-"});
  EXPECT_EQ(thumbnail.exitStatus, 0) << thumbnail.stderrText;
  EXPECT_EQ(thumbnail.stdoutText.substr(0, 4), "\x89PNG");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// pxrender never opens a display, so it loads no window, X or sound library:
// each would only cost start-up time.
TEST(PxrenderTest, LoadsNoWindowOrSoundLibrary) {
  ScratchDir dir("pxrender-ldd");
  ProgramResult result = RunProgram("ldd", "", dir.path(), {PXRENDER_PATH});
  ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
  for (const char* library : {"libSDL2", "libX11", "libxcb", "libasound", "libpulse", "libwayland", "libGL"}) {
    EXPECT_EQ(result.stdoutText.find(library), std::string::npos) << library << " in\n" << result.stdoutText;
  }
}

// A wrong call names what is wrong on the first line, then the usage. Beside the
// plain mistakes, the rows hold what an option parser would take on its own and
// pxrender refuses: the start of a long option's name, a short option inside a
// group, a value given to an option that takes none.
TEST(PxrenderTest, WrongCallsExitTwoWithUsageAndHelpExitsZero) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string problem;  // the first line on standard error
  } rows[] = {
      {{}, 2, "Bilddatei und PNG-Datei fehlen"},
      {{"HAUS.PXM"}, 2, "Bilddatei und PNG-Datei fehlen"},
      {{"A.PXM", "a.png", "b.png"}, 2, "zu viele Argumente"},
      {{"A.PXM", "a.png", "--scale"}, 2, "--scale braucht eine Zahl"},
      {{"A.PXM", "a.png", "--scale", "0"}, 2, "--scale nimmt eine ganze Zahl von 1 bis 8"},
      {{"A.PXM", "a.png", "--scale", "9"}, 2, "--scale nimmt eine ganze Zahl von 1 bis 8"},
      {{"A.PXM", "a.png", "--scale", "2x"}, 2, "--scale nimmt eine ganze Zahl von 1 bis 8"},
      {{"A.PXM", "a.png", "--scale="}, 2, "--scale nimmt eine ganze Zahl von 1 bis 8"},
      {{"A.PXM", "a.png", "--farbe"}, 2, "unbekannte Option --farbe"},
      {{"A.PXM", "a.png", "--sca", "2"}, 2, "unbekannte Option --sca"},
      {{"A.PXM", "a.png", "-hx"}, 2, "unbekannte Option -hx"},
      {{"A.PXM", "a.png", "--help=x"}, 2, "unbekannte Option --help=x"},
      {{"A.PXM", "a.gif", "--timelapse=1"}, 2, "unbekannte Option --timelapse=1"},
      {{"A.PXM", "a.png", "-j", "2"}, 2, "-j geht nur mit --outdir oder --timelapse"},
      {{"A.PXM", "a.gif", "--timelapse", "-j"}, 2, "-j nimmt eine ganze Zahl von 1 bis 1024"},
      {{"--outdir"}, 2, "--outdir braucht einen Ordner"},
      {{"--outdir", "."}, 2, "Bilddateien fehlen"},
      {{"--outdir", ".", "-j", "0", "A.PXM"}, 2, "-j nimmt eine ganze Zahl von 1 bis 1024"},
      {{"--outdir", ".", "-jx", "A.PXM"}, 2, "-j nimmt eine ganze Zahl von 1 bis 1024"},
      {{"--outdir", ".", "--timelapse", "A.PXM"}, 2, "--timelapse geht nicht mit --outdir"},
      {{"A.PXM", "--", "-a.bmp"},
       2,
       "-a.bmp: unbekanntes Format; die Ausgabe muss auf .png enden (mit --timelapse auf .gif)"},
      {{"--help"}, 0, ""},
      {{"A.PXM", "-h"}, 0, ""},
  };
  for (const Row& row : rows) {
    std::string label;
    for (const auto& arg : row.args) label += arg + " ";
    SCOPED_TRACE(label);
    ScratchDir dir("pxrender-usage");
    ProgramResult result = Pxrender(dir, row.args);
    EXPECT_EQ(result.exitStatus, row.status);
    if (row.status == 0) {
      EXPECT_NE(result.stdoutText.find("Aufruf: pxrender BILD.PXM AUSGABE.png [--scale N]"), std::string::npos);
      EXPECT_NE(result.stdoutText.find("--outdir ORDNER [-j N]"), std::string::npos);
      EXPECT_NE(result.stdoutText.find("--scale N"), std::string::npos);
      EXPECT_EQ(result.stderrText, "");
    } else {
      EXPECT_EQ(result.stderrText.substr(0, result.stderrText.find('\n')), "pxrender: " + row.problem);
      EXPECT_NE(result.stderrText.find("Aufruf: pxrender BILD.PXM AUSGABE.png [--scale N]"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// A batch writes each picture's PNG byte for byte as a single run does, whatever
// ran in the same worker before it (other modes, texts, failures); each failure
// is reported as a single run reports it and keeps neither the others nor their
// PNGs from being written.
TEST(PxrenderBatchTest, WritesWhatSingleRunsWriteAndReportsEveryFailure) {
  ScratchDir dir("pxrender-batch");
  fs::create_directory(dir / "in");
  fs::create_directory(dir / "out");
  std::vector<std::string> pictures;
  std::vector<std::string> good;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "in/S" + std::to_string(i) + ".PXM";
    const int mode = i % 3 == 0 ? 13 : 12;
    WriteFileBytes(dir / name, test::SeededPicture(100 + static_cast<std::uint64_t>(i), mode, 20 + 7 * i));
    pictures.push_back(name);
    good.push_back(name);
    if (i % 4 == 1) {
      // A failing picture between good ones.
      const std::string bad = "in/BAD" + std::to_string(i) + ".pxm";
      WriteFileBytes(dir / bad,
                     std::string(kHeader12) + "t\r\n 3 \r\n 3 \r\n 2 \r\nText\r\nE\r\n 5 \r\n 5 \r\n-3 \r\n 1 \r\n");
      pictures.push_back(bad);
    }
  }
  pictures.push_back(Sample("FARBEN.PXM"));
  good.push_back(Sample("FARBEN.PXM"));
  pictures.push_back("in/MISSING.PXM");
  WriteFileBytes(dir / "in/ALT.PXM", "PXM11\r\n");
  pictures.push_back("in/ALT.PXM");

  std::string expectedErrors;
  for (const std::string& picture : pictures) {
    if (std::find(good.begin(), good.end(), picture) != good.end()) continue;
    ProgramResult single = Pxrender(dir, {picture, "single.png"});
    EXPECT_EQ(single.exitStatus, 1);
    expectedErrors += single.stderrText;
  }
  EXPECT_NE(expectedErrors.find("Fehler 5 (Unzulässiger Funktionsaufruf) in Zeile 14 von in/BAD1.pxm"),
            std::string::npos);

  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    std::vector<std::string> args{"--outdir", "out", "-j", jobs, "--scale", "1"};
    args.insert(args.end(), pictures.begin(), pictures.end());
    ProgramResult batch = Pxrender(dir, args);
    EXPECT_EQ(batch.exitStatus, 1);
    // Workers finish in any order; the messages are compared as a set of lines.
    auto sortedLines = [](const std::string& text) {
      std::vector<std::string> lines;
      std::istringstream stream(text);
      for (std::string line; std::getline(stream, line);) lines.push_back(line);
      std::sort(lines.begin(), lines.end());
      return lines;
    };
    EXPECT_EQ(sortedLines(batch.stderrText), sortedLines(expectedErrors));
    for (const std::string& picture : good) {
      SCOPED_TRACE(picture);
      ASSERT_EQ(Pxrender(dir, {picture, "single.png", "--scale", "1"}).exitStatus, 0);
      const fs::path png = dir / "out" / (fs::path(picture).stem().string() + ".png");
      EXPECT_EQ(ReadFileBytes(png), ReadFileBytes(dir / "single.png"));
    }
    // Only the good pictures' PNGs, and no temporary beside them.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator())),
              good.size());
  }
}

// Calls whose outputs would collide, or replace a picture, are refused before
// anything is written; an output folder that is missing fails the whole run.
TEST(PxrenderBatchTest, CollidingOrMissingOutputsAreRefused) {
  struct Row {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string message;
  } rows[] = {
      {"one base name twice",
       {"--outdir", "out", "A.PXM", "sub/A.pxm"},
       2,
       "pxrender: A.PXM und sub/A.pxm ergäben beide out/A.png\n"},
      {"the same picture twice",
       {"--outdir", "out", "A.PXM", "A.PXM"},
       2,
       "pxrender: A.PXM und A.PXM ergäben beide out/A.png\n"},
      {"output is a picture",
       {"--outdir", "out", "out/B.png"},
       2,
       "pxrender: die PNG-Datei out/B.png würde eine Bilddatei überschreiben\n"},
      {"missing folder",
       {"--outdir", "nowhere", "A.PXM"},
       1,
       "pxrender: Fehler 76 (Pfad nicht gefunden) beim Öffnen von nowhere\n"},
      {"folder is a file",
       {"--outdir", "A.PXM", "A.PXM"},
       1,
       "pxrender: Fehler 75 (Fehler beim Pfad- oder Dateizugriff) beim Öffnen von A.PXM\n"},
  };
  const std::string picture = std::string(kHeader12) + "set\r\n 1 \r\n 1 \r\n 4 \r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("pxrender-batch-refused");
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "out");
    WriteFileBytes(dir / "A.PXM", picture);
    WriteFileBytes(dir / "sub/A.pxm", picture);
    WriteFileBytes(dir / "out/B.png", picture);
    ProgramResult result = Pxrender(dir, row.args);
    EXPECT_EQ(result.exitStatus, row.status);
    EXPECT_EQ(result.stderrText, row.message);
    EXPECT_EQ(test::FileNames(dir / "out"), std::vector<std::string>{"B.png"});
    EXPECT_EQ(ReadFileBytes(dir / "out/B.png"), picture);
  }
}

}  // namespace
}  // namespace pxm
