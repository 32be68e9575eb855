// pxnew end to end through the headless display: the file bytes, the name rules
// with the bell, the title and description entries, replacing a picture, and
// targets that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

// The banner's key, then the name, title and description entries.
std::string CreatorScript(const std::string& name, const std::string& title = "Mein Haus{Enter}",
                          const std::string& description = "Ein Test{Enter}") {
  // Only the name gets its {Enter} here. Title and description bring their own, so a test can send
  // two title entries in a row, as "Haus, klein{Enter}Haus{Enter}" does.
  return "x" + name + "{Enter}" + title + description;
}

// Cuts at each CR LF and drops it. Bytes after the last pair come back as one more, marked line,
// so a missing line end fails both a count and a text comparison: "a\r\nb" gives "a" and "b<no CR
// LF at the end>". Empty input gives no lines.
std::vector<std::string> SplitCrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start != bytes.size()) lines.push_back(bytes.substr(start) + "<no CR LF at the end>");
  return lines;
}

// gtest builds a new fixture for each test, so dir starts afresh every time. Tests that loop over
// rows and list the folder make their own ScratchDir per row instead.
class CreatorTest : public ::testing::Test {
 protected:
  ProgramResult Run(const std::string& script, std::vector<std::pair<std::string, std::string>> env = {}) {
    return RunProgram(PXNEW_PATH, script, dir.path(), {}, std::move(env));
  }
  ScratchDir dir{"pxnew"};
};

TEST_F(CreatorTest, WritesTheEightHeaderLinesWithTheClockAndEndsWithFertig) {
  // The snapshot goes to a second folder, because the listing of dir below must hold the picture
  // alone.
  ScratchDir snapDir("pxnew-snap");
  // The two clock readings enclose the run, so the time written in the file can be checked without
  // knowing it beforehand.
  std::time_t before = std::time(nullptr);
  ProgramResult result = Run(CreatorScript("haus"), {{"PXM_SNAPSHOT", (snapDir / "end").string()}});
  std::time_t after = std::time(nullptr);
  ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
  EXPECT_EQ(result.stderrText.find("BEEP"), std::string::npos);
  ASSERT_EQ(FileNames(dir.path()), std::vector<std::string>{"HAUS.PXM"});

  std::string bytes = ReadFileBytes(dir / "HAUS.PXM");
  // Every line ends with CR LF; no LF stands alone.
  EXPECT_EQ(std::regex_search(bytes, std::regex("[^\r]\n")), false) << bytes;
  std::vector<std::string> lines = SplitCrLfLines(bytes);
  // ASSERT, not EXPECT: the indexing up to lines[7] below relies on this count.
  ASSERT_EQ(lines.size(), 8u) << bytes;
  EXPECT_EQ(lines[0], "PXM10");
  EXPECT_EQ(lines[1], "Pixmora File by Tarnwick");
  EXPECT_EQ(lines[2], "HAUS.PXM");
  EXPECT_EQ(lines[5], "Mein Haus");
  EXPECT_EQ(lines[6], "Ein Test");
  EXPECT_EQ(lines[7], "12");

  // Month first, then day, and the time of day of the local clock during the run.
  std::smatch date, clock;
  // date and clock point into lines[3] and lines[4], so lines must stay unchanged until their
  // fields are read. A failed match ends the test before std::stoi sees an empty group.
  ASSERT_TRUE(std::regex_match(lines[3], date, std::regex(R"((\d\d)-(\d\d)-(\d{4}))"))) << lines[3];
  ASSERT_TRUE(std::regex_match(lines[4], clock, std::regex(R"((\d\d):(\d\d):(\d\d))"))) << lines[4];
  std::tm written{};
  // std::tm counts months from 0 and years from 1900: 03-15-2024 becomes month 2, day 15, year
  // 124.
  written.tm_mon = std::stoi(date[1]) - 1;
  written.tm_mday = std::stoi(date[2]);
  written.tm_year = std::stoi(date[3]) - 1900;
  written.tm_hour = std::stoi(clock[1]);
  written.tm_min = std::stoi(clock[2]);
  written.tm_sec = std::stoi(clock[3]);
  // -1 lets mktime work out whether summer time applies; a fixed 0 would put the result an hour
  // off in summer.
  written.tm_isdst = -1;
  std::time_t writtenAt = std::mktime(&written);
  // One second of slack on either side: with before 1000 and after 1001, times from 999 to 1002
  // pass.
  EXPECT_GE(writtenAt, before - 1) << lines[3] << " " << lines[4];
  EXPECT_LE(writtenAt, after + 1) << lines[3] << " " << lines[4];

  // The screen is not cleared at the end.
  EXPECT_EQ(SnapshotRows(snapDir / "end.txt"),
            (std::vector<std::string>{"Bitte geben Sie den Dateinamen (ohne Endung) ein:", "? haus",
                                      "Geben Sie der Datei einen Titel:", "? Mein Haus",
                                      "Und jetzt eine kurze Beschreibung:", "Ein Test",
                                      "Datei HAUS.PXM wird erstellt... fertig."}));
}

TEST_F(CreatorTest, RefusedNamesSoundTheBellAndWriteNothing) {
  // The nine letters are one more than the longest name accepted in the next test; the other rows
  // are the empty name and names with a dot.
  for (const std::string& name :
       {std::string(""), std::string("abcdefghi"), std::string("a.b"), std::string("."), std::string("haus.pxm")}) {
    SCOPED_TRACE("name \"" + name + "\"");
    ProgramResult result = Run(CreatorScript(name));
    EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
    // The whole of standard error is compared, so a second bell or an added message fails. The
    // title and description keys still in the script must not lead to a file.
    EXPECT_EQ(result.stderrText, "BEEP\n");
    EXPECT_TRUE(FileNames(dir.path()).empty());
  }
}

// The ä keeps its case while the letters around it change. It takes two bytes in the name on disk
// but the single byte 0x84 in the file's third line.
TEST_F(CreatorTest, AcceptedNamesAreUpperCasedFromAToZOnly) {
  struct Row {
    std::string typed;     // UTF-8, as in the key script
    std::string diskName;  // UTF-8 on disk
    std::string line3;     // code page 437 inside the file
  };
  const Row rows[] = {
      {"abcdefgh", "ABCDEFGH.PXM", "ABCDEFGH.PXM"},
      {"Häus", "HäUS.PXM", "H\x84US.PXM"},
      {"  haus  ", "HAUS.PXM", "HAUS.PXM"},
      {"Bild_1", "BILD_1.PXM", "BILD_1.PXM"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("typed \"" + row.typed + "\"");
    // A new folder per row, since the listing must show exactly one name.
    ScratchDir rowDir("pxnew-name");
    ProgramResult result = RunProgram(PXNEW_PATH, CreatorScript(row.typed), rowDir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
    ASSERT_EQ(FileNames(rowDir.path()), std::vector<std::string>{row.diskName});
    std::vector<std::string> lines = SplitCrLfLines(ReadFileBytes(rowDir / row.diskName));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], row.line3);
  }
}

TEST_F(CreatorTest, TitleIsOneFieldAndDescriptionTheWholeLine) {
  struct Row {
    std::string titleKeys;
    std::string title;
    std::string descriptionKeys;
    std::string description;
  };
  // The title loses its enclosing quotes and outer blanks; the description keeps blanks, quotes
  // and commas as typed.
  const Row rows[] = {
      {"\"Haus, klein\"{Enter}", "Haus, klein", "x{Enter}", "x"},
      // A comma outside quotes makes two fields: refused, and the title asked again.
      {"Haus, klein{Enter}Haus{Enter}", "Haus", "x{Enter}", "x"},
      {"  Mein Haus  {Enter}", "Mein Haus", "  a, \"b\" ,c  {Enter}", "  a, \"b\" ,c  "},
      {"{Enter}", "", "{Enter}", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("title keys " + row.titleKeys + ", description keys " + row.descriptionKeys);
    ScratchDir rowDir("pxnew-title");
    // The refused title uses up its own {Enter}, so in the second row the repeated title and then
    // the description still receive the right keys.
    ProgramResult result =
        RunProgram(PXNEW_PATH, CreatorScript("haus", row.titleKeys, row.descriptionKeys), rowDir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
    std::vector<std::string> lines = SplitCrLfLines(ReadFileBytes(rowDir / "HAUS.PXM"));
    // Empty entries keep their lines, so the last row also gives eight.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], row.title);
    EXPECT_EQ(lines[6], row.description);
  }
}

TEST_F(CreatorTest, ReplacesAnExistingPictureRecordsAndAll) {
  // The old picture has record lines after its header; if any outlived the replacement, the count
  // of eight below would fail.
  WriteFileBytes(dir / "HAUS.PXM", PictureHeaderBytes("Alt") + CrLfLines({"P", " 1 ", " 2 ", " 3 "}));
  ProgramResult result = Run(CreatorScript("haus", "Neu{Enter}"));
  ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
  // No temporary file is left beside it.
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"HAUS.PXM"});
  std::vector<std::string> lines = SplitCrLfLines(ReadFileBytes(dir / "HAUS.PXM"));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[5], "Neu");
}

// A failed write names the error on the screen and on standard error, exits
// non-zero, and leaves the picture it would have replaced as it was.
void ExpectFileError(const ProgramResult& result, int code, const std::string& errorName) {
  // The message is searched for, not compared whole, so standard error may hold other text around
  // it.
  EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
  EXPECT_NE(result.stderrText.find("Fehler " + std::to_string(code) + ": " + errorName), std::string::npos)
      << result.stderrText;
}

TEST_F(CreatorTest, UnwritableTargetsEndWithTheErrorAndKeepTheOldFile) {
  // Root passes over permission bits, so the modes below only count once pxnew runs as another
  // user, and switching to that user itself takes root.
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run pxnew as nobody";
  const std::string oldPicture = PictureHeaderBytes("Alt");
  struct Row {
    const char* label;
    mode_t folderMode;
    mode_t fileMode;
  };
  // A read-only picture in a writable folder, and a folder nobody may write to.
  const Row rows[] = {{"read-only file", 0777, 0444}, {"read-only folder", 0755, 0644}};
  // In the 0777 folder a rename could still replace the 0444 file, so that row needs the file's
  // own mode to be respected. In the 0755 folder nobody can neither create a file nor write to the
  // 0644 picture.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir rowDir("pxnew-ro");
    ScratchDir snapDir("pxnew-ro-snap");
    WriteFileBytes(rowDir / "HAUS.PXM", oldPicture);
    // The modes are set after the picture is written, and by chmod, which the umask does not
    // alter.
    chmod((rowDir / "HAUS.PXM").c_str(), row.fileMode);
    chmod(rowDir.path().c_str(), row.folderMode);
    // pxnew writes the snapshot as nobody too, so this folder must be open to it.
    chmod(snapDir.path().c_str(), 0777);
    // setpriv replaces itself with the program named after its options, so exit status and output
    // are those of pxnew.
    ProgramResult result = RunProgram("setpriv", CreatorScript("haus"), rowDir.path(),
                                      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", PXNEW_PATH},
                                      {{"PXM_SNAPSHOT", (snapDir / "end").string()}});
    ExpectFileError(result, 70, "Zugriff verweigert");
    EXPECT_EQ(ReadFileBytes(rowDir / "HAUS.PXM"), oldPicture);
    EXPECT_EQ(FileNames(rowDir.path()), std::vector<std::string>{"HAUS.PXM"});
    std::vector<std::string> screen = SnapshotRows(snapDir / "end.txt");
    // Guards the unsigned subtraction below, which would wrap round with fewer than three rows.
    ASSERT_GE(screen.size(), 3u);
    // Counted from the end, so the prompts above do not matter. The row must stop at the dots,
    // without "fertig."
    EXPECT_EQ(screen[screen.size() - 3], "Datei HAUS.PXM wird erstellt...");
    EXPECT_EQ(screen[screen.size() - 2], "Fehler 70: Zugriff verweigert");
  }
}

TEST_F(CreatorTest, FolderNamedLikeThePictureIsAnErrorNotACrash) {
  // A folder cannot be opened for writing as a file, whatever its mode, so this case needs no
  // change of user and expects 75 where missing permission gives 70.
  fs::create_directory(dir / "HAUS.PXM");
  ProgramResult result = Run(CreatorScript("haus"));
  ExpectFileError(result, 75, "Fehler beim Pfad- oder Dateizugriff");
  EXPECT_TRUE(fs::is_directory(dir / "HAUS.PXM"));
}

}  // namespace
}  // namespace pxm::test
