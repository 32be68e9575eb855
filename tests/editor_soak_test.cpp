// The soak run: random keys from a fixed seed through the real pxedit on the
// headless display, in runs of a few hundred keys that each end with Esc and "n"
// and start again on the same picture. A small model written here, from the
// editor's key rules alone, follows every key: cursor, end point, radius, stages,
// colour, QuickMove, draw mode, the header lines the menu rewrites, the unsaved
// mark, the bells and the files the saves write. After each run the work file must
// be exactly the model's bytes and replay in process without error, every saved
// picture must be what the model saved, the exit dialogue must ask only when the
// model has something unsaved, and the program must end with status 0 and no
// error report. A second test compares the peak memory of a run of 1,000 keys with
// one of 10,000.
//
// Every number the keys can make is a whole number (whole QuickMove steps and
// colour entries), so the model writes number fields in their plain form, a sign
// or blank, the digits and a blank, without the toolkit's number writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "picture/channels.h"
#include "picture/header.h"
#include "picture/renderer.h"
#include "services/errors.h"
#include "services/screen.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

// The banner, the name and the three waits of the start-up.
const std::string kLoadBild = "xbild{Enter}xxx";
const std::string kQuestion = "Speichern? (j/n/u)  u = Speichern unter...";
const std::string kThanks = "Thanks for using Pixmora.";
// The arrow keys refuse to leave the drawing operations' 16-bit range.
constexpr long kLowest = -32768;
constexpr long kHighest = 32767;

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A whole number as the record writer's number field: sign or blank, digits, blank.
std::string NumberLine(long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

// The start picture: a header made by pxnew, and one record of every kind the
// renderer draws, so the replays at start, F1, F2, F3 and "p" have work to do.
const std::vector<std::string> kStartHeader = {
    "PXM10", "Pixmora File by Tarnwick", "BILD.PXM", "03-15-1995", "14:05:09", "Bild", "Ein Test", "12"};
const std::string kStartRecords = Joined({"L",   " 10 ",  " 10 ",  " 200 ", " 120 ", " 4 ", "j", "n",  // box
                                          "E",   " 300 ", " 200 ", " 40 ",  " 2 ",                     // circle
                                          "P",   " 300 ", " 200 ", " 14 ",                             // its fill
                                          "set", " 5 ",   " 5 ",   " 15 ",                             // a point
                                          "t",   " 2 ",   " 3 ",   " 11 ",  "Soak"});                  // a text

// Draws from a fixed seed. The engine's sequence is fixed by the standard, the
// distributions are not, so values are taken from its output directly.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : engine_(seed) {}
  int Below(int count) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(count)); }
  template <typename T>
  const T& Pick(const std::vector<T>& choices) {
    return choices[static_cast<std::size_t>(Below(static_cast<int>(choices.size())))];
  }

 private:
  std::mt19937 engine_;
};

// The files the saves write, as the model expects them, and the picture all runs open.
struct SavedFiles {
  std::vector<std::string> pictureHeader = kStartHeader;
  std::string pictureRecords = kStartRecords;
  std::map<std::string, std::string> bytes{{"BILD.PXM", Joined(kStartHeader) + kStartRecords}};
};

// One run of the editor as the keys drive it.
class EditorModel {
 public:
  explicit EditorModel(SavedFiles& files)
      : files_(files), header_(files.pictureHeader), records_(files.pictureRecords) {
    mode_ = std::stoi(header_[7]);
  }

  bool Unsaved() const { return !saved_; }
  // F5 as the run's last key, so that Esc finds nothing unsaved.
  void SaveLast(std::string& script) {
    script += "{F5}";
    Save(fileName_);
  }
  int Beeps() const { return beeps_; }
  std::string WorkFile() const { return Joined(header_) + records_; }

  // Appends one random key (or a function key with what it asks for) to the
  // script and follows it in the model.
  void PressRandomKey(Draws& draws, std::string& script) {
    struct Choice {
      int weight;
      void (EditorModel::*press)(Draws&, std::string&);
    };
    static const std::vector<Choice> kChoices = {
        {32, &EditorModel::PressArrow},     {6, &EditorModel::PressSpace},
        {2, &EditorModel::PressTab},        {4, &EditorModel::PressLine},
        {4, &EditorModel::PressCircle},     {1, &EditorModel::PressFill},
        {2, &EditorModel::PressBox},        {2, &EditorModel::PressFillBox},
        {3, &EditorModel::PressColourStep}, {2, &EditorModel::PressColourEntry},
        {2, &EditorModel::PressOtherKey},   {2, &EditorModel::PressQuickMove},
        {1, &EditorModel::PressQuickSave},  {3, &EditorModel::PressPlainFunctionKey},
        {1, &EditorModel::PressHelp},       {4, &EditorModel::PressMenu},
    };
    int total = 0;
    for (const Choice& choice : kChoices) total += choice.weight;
    int pick = draws.Below(total);
    for (const Choice& choice : kChoices) {
      if (pick < choice.weight) return (this->*choice.press)(draws, script);
      pick -= choice.weight;
    }
  }

 private:
  long Step() const { return quickMoveOn_ ? quickMoveLength_ : 1; }

  // Moves the values together by delta, or none of them when one would leave the range.
  static void MoveTogether(long delta, long& first, long* second = nullptr) {
    auto inRange = [](long value) { return value >= kLowest && value <= kHighest; };
    if (!inRange(first + delta) || (second && !inRange(*second + delta))) return;
    first += delta;
    if (second) *second += delta;
  }

  void SetPoint() {
    saved_ = false;
    records_ += Joined({"set", NumberLine(cursorX_), NumberLine(cursorY_), NumberLine(colour_)});
  }

  void PressArrow(Draws& draws, std::string& script) {
    static const std::vector<std::string> kArrows = {"{Left}", "{Right}", "{Up}", "{Down}"};
    const std::string& arrow = draws.Pick(kArrows);
    script += arrow;
    const bool horizontal = arrow == "{Left}" || arrow == "{Right}";
    const long delta = (arrow == "{Left}" || arrow == "{Up}") ? -Step() : Step();
    if (toolMode_ == 1 && lineStage_ == 2) {
      if (horizontal) {
        MoveTogether(delta, cursorX_, &endX_);
      } else {
        MoveTogether(delta, cursorY_, &endY_);
      }
    } else if (toolMode_ == 2 && circleStage_ == 2) {
      MoveTogether(delta, horizontal ? endX_ : endY_);
    } else if (toolMode_ == 2) {
      // Up makes the circle larger.
      if (!horizontal) radius_ = std::clamp(radius_ - delta, 0L, kHighest);
    } else {
      MoveTogether(delta, horizontal ? cursorX_ : cursorY_);
    }
    if (drawModeOn_) SetPoint();
  }

  void PressSpace(Draws&, std::string& script) {
    script += " ";
    SetPoint();
  }
  void PressTab(Draws&, std::string& script) {
    script += "{Tab}";
    drawModeOn_ = !drawModeOn_;
  }
  void PressLine(Draws&, std::string& script) {
    script += "l";
    saved_ = false;
    if (lineStage_ == 0) {
      toolMode_ = 1;
      endX_ = cursorX_;
      endY_ = cursorY_;
    } else if (lineStage_ == 2) {
      records_ += Joined({"L", NumberLine(endX_), NumberLine(endY_), NumberLine(cursorX_), NumberLine(cursorY_),
                          NumberLine(colour_), boxFlag_, fillFlag_});
      toolMode_ = 0;
    }
    lineStage_ = (lineStage_ + 1) % 3;
  }
  void PressCircle(Draws&, std::string& script) {
    script += "e";
    saved_ = false;
    if (circleStage_ == 0) {
      toolMode_ = 2;
      radius_ = 1;
      endX_ = cursorX_;
      endY_ = cursorY_;
    } else if (circleStage_ == 2) {
      records_ += Joined({"E", NumberLine(endX_), NumberLine(endY_), NumberLine(radius_), NumberLine(colour_)});
      toolMode_ = 0;
      cursorX_ = endX_;
      cursorY_ = endY_;
    }
    circleStage_ = (circleStage_ + 1) % 3;
  }
  void PressFill(Draws&, std::string& script) {
    script += "p";
    saved_ = false;
    records_ += Joined({"P", NumberLine(cursorX_), NumberLine(cursorY_), NumberLine(colour_)});
  }
  void PressBox(Draws&, std::string& script) {
    script += "b";
    if (boxFlag_ == "n") {
      boxFlag_ = "j";
    } else {
      boxFlag_ = "n";
      fillFlag_ = "n";
    }
  }
  void PressFillBox(Draws&, std::string& script) {
    script += "f";
    fillFlag_ = (boxFlag_ == "j" && fillFlag_ == "j") ? "n" : "j";
    boxFlag_ = "j";
  }
  void PressColourStep(Draws& draws, std::string& script) {
    if (draws.Below(2) == 0) {
      script += "+";
      ++colour_;
      if (mode_ == 13 && colour_ > 256) colour_ = 1;
      if (mode_ == 12 && colour_ > 15) colour_ = 0;
    } else {
      script += "-";
      --colour_;
      if (mode_ == 13 && colour_ < 1) colour_ = 256;
      if (mode_ == 12 && colour_ < 0) colour_ = 15;
    }
  }
  void PressColourEntry(Draws& draws, std::string& script) {
    static const std::vector<long> kEntries = {-1, 0, 1, 3, 15, 16, 200, 255, 256, 257};
    const long entry = draws.Pick(kEntries);
    const std::string typed = std::to_string(entry);
    script += "c" + typed + "{Enter}";
    if ((mode_ == 12 && entry >= 0 && entry <= 15) || (mode_ == 13 && entry >= 1 && entry <= 256)) colour_ = entry;
    if (colour_ != entry) ++beeps_;
  }
  // Enter, upper-case letters, extended keys other than the arrows and the
  // function keys without a command only refresh the status line.
  void PressOtherKey(Draws& draws, std::string& script) {
    static const std::vector<std::string> kKeys = {"{Enter}", "L", "E", "P", "q", "{Home}", "{PgDn}", "{F9}"};
    script += draws.Pick(kKeys);
  }
  void PressQuickMove(Draws&, std::string& script) {
    script += "{F7}";
    quickMoveOn_ = !quickMoveOn_;
  }
  void PressQuickSave(Draws&, std::string& script) {
    script += "{F5}";
    Save(fileName_);
  }
  // F2 redraws, F4 switches the status line, F6 rewrites it: none of them records.
  void PressPlainFunctionKey(Draws& draws, std::string& script) {
    static const std::vector<std::string> kKeys = {"{F2}", "{F4}", "{F6}"};
    script += draws.Pick(kKeys);
  }
  // The help's wait takes the next key, whatever it is; it is not dispatched.
  void PressHelp(Draws& draws, std::string& script) {
    static const std::vector<std::string> kKeys = {"x", "l", " ", "p", "{Enter}"};
    script += "{F1}" + draws.Pick(kKeys);
  }

  // One visit of the settings menu with one item (or none), then Esc. A header
  // item is rewritten into the work file on leaving, with line 8 as a number field.
  void PressMenu(Draws& draws, std::string& script) {
    static const std::vector<std::string> kTitles = {"Soak", "Neuer Titel", "Bild"};
    static const std::vector<std::string> kModeKeys = {"1", "2", "x"};
    static const std::vector<std::string> kBlanking = {"0", "1", "7"};
    static const std::vector<long> kSteps = {0, 1, 2, 5, 12, -3, 9000};
    std::string keys;
    bool headerChanged = true;
    switch (draws.Below(8)) {
      case 0:
        header_[5] = draws.Pick(kTitles);
        keys = "1" + header_[5] + "{Enter}";
        break;
      case 1:
        header_[6] = draws.Pick(kTitles);
        keys = "2" + header_[6] + "{Enter}";
        break;
      case 2: {
        const std::string& choice = draws.Pick(kModeKeys);
        keys = "3" + choice;
        headerChanged = choice != "x";
        if (headerChanged) mode_ = choice == "1" ? 12 : 13;
        break;
      }
      case 3:
        // Save-as writes the work file as it stands and is the target of later saves.
        keys = "4kopie{Enter}x";
        fileName_ = "KOPIE.PXM";
        Save(fileName_);
        headerChanged = false;
        break;
      case 4:
        keys = "5" + draws.Pick(kBlanking) + "{Enter}";
        headerChanged = false;
        break;
      case 5:
      case 6:
        quickMoveLength_ = draws.Pick(kSteps);
        keys = "6" + std::to_string(quickMoveLength_) + "{Enter}";
        headerChanged = false;
        break;
      default:
        keys = draws.Below(2) == 0 ? "" : "9";  // only shown and left
        headerChanged = false;
        break;
    }
    script += "{F3}" + keys + "{Esc}";
    if (headerChanged) {
      header_[7] = NumberLine(mode_);
      saved_ = false;
    }
  }

  void Save(const std::string& name) {
    files_.bytes[name] = WorkFile();
    if (name == "BILD.PXM") {
      files_.pictureHeader = header_;
      files_.pictureRecords = records_;
    }
    saved_ = true;
  }

  SavedFiles& files_;
  std::vector<std::string> header_;
  std::string records_;
  std::string fileName_ = "BILD.PXM";
  int mode_ = 12;
  long cursorX_ = 0, cursorY_ = 0, endX_ = 0, endY_ = 0, radius_ = 0;
  long colour_ = 1, quickMoveLength_ = 5;
  int toolMode_ = 0, lineStage_ = 0, circleStage_ = 0;
  bool quickMoveOn_ = false, drawModeOn_ = false, saved_ = true;
  std::string boxFlag_ = "n", fillFlag_ = "n";
  int beeps_ = 0;
};

class EditorSoakTest : public pxm::test::PictureFolder {
 protected:
  void SetUp() override {
    PictureFolder::SetUp();
    PutBackStartPicture();
  }

  // Puts the start picture back, in the folder and in the model.
  void PutBackStartPicture() {
    files = SavedFiles{};
    std::error_code ignored;
    fs::remove("KOPIE.PXM", ignored);
    WriteFileBytes("BILD.PXM", files.bytes["BILD.PXM"]);
  }

  struct RunOutcome {
    std::string fault;  // what went wrong, "" for nothing
    int keysPressed = 0;
    long peakRssKb = 0;
  };

  // One run of at least `keys` keys, a third of them ending with F5; then Esc, a
  // snapshot of the exit dialogue, "n" and a last key for the wait after "Nicht
  // gespeichert.", then `unread` keys the program never gets to.
  RunOutcome Run(Draws& draws, int keys, int unread = 0) {
    EditorModel model(files);
    RunOutcome outcome;
    std::string script = kLoadBild;
    while (outcome.keysPressed < keys) {
      const std::size_t from = script.size();
      model.PressRandomKey(draws, script);
      outcome.keysPressed += KeyCount(script.substr(from));
    }
    if (draws.Below(3) == 0) {
      model.SaveLast(script);
      ++outcome.keysPressed;
    }
    script += "{Esc}{snap exit}nx" + std::string(static_cast<std::size_t>(unread), 'x');
    // Nothing of the run before may stand in for what this run failed to write.
    std::error_code ignored;
    for (const char* name : {"NEWLINE.DAT", "exit.txt", "exit.png"}) fs::remove(name, ignored);
    const ProgramResult result = RunProgram(PXEDIT_PATH, script, Folder(), {}, {}, std::chrono::seconds(60));
    outcome.peakRssKb = result.peakRssKb;
    std::ostringstream fault;
    if (result.exitStatus != 0) fault << "exit status " << result.exitStatus << "\n" << result.stderrText << "\n";
    if (fs::exists("error.dat")) fault << "error report: " << ReadFileBytes("error.dat") << "\n";
    const std::string workFile = ReadFileBytes("NEWLINE.DAT");
    if (workFile != model.WorkFile()) fault << FirstDifference("NEWLINE.DAT", workFile, model.WorkFile());
    for (const auto& [name, bytes] : files.bytes) {
      const std::string onDisk = ReadFileBytes(name);
      if (onDisk != bytes) fault << FirstDifference(name, onDisk, bytes);
    }
    fault << ReplayFault("NEWLINE.DAT");
    std::vector<std::string> rows = SnapshotRows("exit.txt");
    const std::string expectedRow = model.Unsaved() ? kQuestion : kThanks;
    if (rows.empty() || rows[0] != expectedRow) {
      fault << "exit dialogue shows \"" << (rows.empty() ? "" : rows[0]) << "\", not \"" << expectedRow << "\"\n";
    }
    const int beeps = CountLines(result.stderrText, "BEEP");
    if (beeps != model.Beeps()) fault << beeps << " bells, the model rang " << model.Beeps() << "\n";
    if (!fault.str().empty()) fault << "script: " << script << "\n";
    outcome.fault = fault.str();
    return outcome;
  }

  // Keys in a piece of key script: a named key in braces is one, any other character one.
  static int KeyCount(const std::string& keys) {
    int count = 0;
    for (std::size_t at = 0; at < keys.size(); ++at, ++count) {
      if (keys[at] == '{') at = keys.find('}', at);
    }
    return count;
  }

  static int CountLines(const std::string& text, const std::string& line) {
    int count = 0;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) count += row == line;
    return count;
  }

  // The line where a file first departs from the model, with both versions.
  static std::string FirstDifference(const std::string& name, const std::string& actual, const std::string& expected) {
    std::size_t at = 0;
    int line = 1;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
      if (actual[at] == '\n') ++line;
      ++at;
    }
    auto around = [&](const std::string& bytes) {
      const std::size_t from = bytes.rfind("\r\n", at) == std::string::npos ? 0 : bytes.rfind("\r\n", at) + 2;
      return bytes.substr(std::min(from, bytes.size()), 60);
    };
    std::ostringstream text;
    text << name << " departs from the model at line " << line << " (" << actual.size() << " bytes, " << expected.size()
         << " expected): \"" << around(actual) << "\" instead of \"" << around(expected) << "\"\n";
    return text.str();
  }

  // Replays the file as a picture, in process, in the mode its header names.
  static std::string ReplayFault(const std::string& name) {
    try {
      OpenChannel(1, name, ChannelMode::Input);
      const PictureHeader header = ReadPictureHeader(1);
      SetScreenMode(static_cast<int>(header.screenMode));
      RecordVariables record;
      RenderRecords(1, record);
      CloseChannel(1);
    } catch (const RuntimeError& error) {
      CloseChannel(1);
      return name + " does not replay: error " + std::to_string(error.code()) + "\n";
    }
    return "";
  }

  SavedFiles files;
};

// 10,000 keys in runs of 150 to 449, each run opening the picture the last quick
// save of the runs before left. A picture grown past 2,000 lines is put back to the
// start picture, so the replays of later runs stay short.
TEST_F(EditorSoakTest, RandomKeysRecordExactlyWhatTheyDraw) {
  Draws draws(20261224);
  int total = 0;
  for (int run = 1; total < 10000; ++run) {
    const RunOutcome outcome = Run(draws, std::min(150 + draws.Below(300), 10000 - total));
    ASSERT_TRUE(outcome.fault.empty()) << "run " << run << " after " << total << " keys: " << outcome.fault;
    total += outcome.keysPressed;
    if (std::count(files.bytes["BILD.PXM"].begin(), files.bytes["BILD.PXM"].end(), '\n') > 2000) PutBackStartPicture();
  }
}

// gcc names the sanitizer with a macro, clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define PIXMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXMORA_ADDRESS_SANITIZER 1
#endif
#endif

// A run of 10,000 keys needs no more memory than one of 1,000. AddressSanitizer's
// own allocator and quarantine would dwarf the editor's memory, so the sanitizer
// build leaves the comparison to its leak check at each program's end.
TEST_F(EditorSoakTest, MemoryStaysFlatOverALongRun) {
#if defined(PIXMORA_ADDRESS_SANITIZER)
  GTEST_SKIP() << "peak memory under AddressSanitizer measures its allocator";
#endif
  long peakKb[2] = {};
  const int keys[2] = {1000, 10000};
  for (int i = 0; i < 2; ++i) {
    PutBackStartPicture();
    Draws draws(7 + static_cast<std::uint32_t>(i));
    // The headless display holds the whole key script from the start, so the short
    // run gets as many keys after its end: only the editing differs.
    const RunOutcome outcome = Run(draws, keys[i], keys[1] - keys[i]);
    ASSERT_TRUE(outcome.fault.empty()) << keys[i] << " keys: " << outcome.fault;
    peakKb[i] = outcome.peakRssKb;
  }
  ASSERT_GT(peakKb[0], 0);
  // A leak of a hundred bytes a key, or a redraw that keeps what it read, shows
  // as a megabyte over the 9,000 extra keys; the two runs differ by a few
  // hundred KiB at most otherwise.
  EXPECT_LE(peakKb[1], peakKb[0] + 1024) << "1,000 keys: " << peakKb[0] << " KiB, 10,000 keys: " << peakKb[1] << " KiB";
}

}  // namespace
}  // namespace pxm::test
