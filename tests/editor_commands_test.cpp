// The function-key commands and the settings menu in process: the help and its
// redraw, the arming of F1 to F7 in each dialogue, F4, F5, F6 and F7, the menu
// screen and each of its items with the header lines before and after, the mode
// switch, F1 inside the menu, and the commands that must wait while the work
// file is closed.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "editor/function_keys.h"
#include "editor/help_screen.h"
#include "editor/rewrite_header.h"
#include "editor/save_picture.h"
#include "editor/status_line.h"
#include "picture/channels.h"
#include "program/program_end.h"
#include "services/drawing.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/traps.h"
#include "tests/support/editor.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;
using pxm::test::ReadFileBytes;

using EditorCommandsTest = EditorFixture;

// A point at (5, 5) in colour 4, so that a redraw shows.
std::string PictureWithPoint(const std::string& modeLine = "12") {
  return PictureHeaderBytes("Bild", modeLine) + CrLfLines({"set", " 5 ", " 5 ", " 4 "});
}

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// Which of F1 to F7 are armed, as "1......" with a dot for a disarmed key, and
// whether the soft-key line shows.
std::string Arming() {
  std::string armed;
  for (int key = 1; key <= 7; ++key) armed += FunctionKeyArmed(key) ? static_cast<char>('0' + key) : '.';
  return armed + (SoftKeysShown() ? " shown" : " hidden");
}

// Handlers that only note their key and whether channel 1 was open when they ran.
std::vector<std::string> probeLog;
void BindProbes(std::initializer_list<int> keys) {
  probeLog.clear();
  for (int key : keys) {
    OnFunctionKey(key, [key] { probeLog.push_back(HandlerNote(key)); });
  }
}

const std::vector<std::string> kHelpRows = {
    "Kurzanleitung:",
    "Mit Tarnwick Pixmora können Sie Grafikdateien erstellen",
    "und bearbeiten. Sie verwenden gerade den Pixmora Editor. Hier",
    "ein Überblick über die Funktionstasten:",
    "Hoch, runter, links, rechts: Steuerung des grafischen Cursors",
    "Leertaste: Punkt setzen (PointSet)",
    "L: Linienmodi (LineMode)",
    "C: Wahl einer Farbnummer (Colour)",
    "+, -: Duchblättern der Farbnummern",
    "E: Kreismodi",
};

TEST_F(EditorCommandsTest, HelpShowsItsTenLinesThenRedrawsThePicture) {
  Load(PictureWithPoint());
  editor.cursorX = 20;
  PlotPoint(5, 5, 0);
  std::string during, arming;
  KeysWatched("{F1}x", [&] {
    if (CurrentScreenMode() != 0) return;
    during = ScreenText();
    arming = Arming();
  });
  EXPECT_EQ(during, Joined(kHelpRows));
  EXPECT_EQ(arming, "1...... hidden");
  EXPECT_EQ(CurrentScreenMode(), 12);
  EXPECT_EQ(Pixel(5, 5), 4) << "the redraw brings the recorded point back";
  EXPECT_EQ(Pixel(20, 0), 1) << "and the refresh after it the marker";
  EXPECT_EQ(Arming(), "1234567 shown");
  EXPECT_TRUE(ChannelOpen(1));
}

TEST_F(EditorCommandsTest, DialoguesKeepOnlyF1Armed) {
  struct Row {
    const char* dialogue;
    std::string keys;
  };
  const Row rows[] = {
      {"help", "{F1}"},
      {"menu", "{F3}"},
      {"exit question", " {Esc}"},
      {"menu, item 3", "{F3}3"},
      {"menu, save-as entry", "{F3}4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dialogue);
    LoadEmpty();
    std::string arming;
    KeysWatched(row.keys, [&] {
      if (CurrentScreenMode() == 0) arming = Arming();
    });
    EXPECT_EQ(arming, "1...... hidden");
  }
  LoadEmpty();
  Keys("{F3}{Esc}");
  EXPECT_EQ(Arming(), "1234567 shown") << "leaving the menu arms them again";
}

TEST_F(EditorCommandsTest, StatusLineOffLeavesRowBlankAndTheMarkerMoving) {
  LoadEmpty();
  Keys("{F4}");
  EXPECT_EQ(editor.statusLineOn, 0);
  EXPECT_EQ(StatusRow(), "");
  Keys("{Right}{Right}");
  EXPECT_EQ(StatusRow(), "");
  EXPECT_EQ(Pixel(2, 0), 1);
  EXPECT_EQ(Pixel(1, 0), 0);
  Keys("{F4}");
  EXPECT_EQ(editor.statusLineOn, 1);
  EXPECT_EQ(StatusRow(), "X1: 2 Y1: 0 - X2: 0 Y2: 0 - C: 1");
  EXPECT_EQ(editor.statusDirty, 0) << "F4 refreshes at once";
}

TEST_F(EditorCommandsTest, StatusRefreshesFollowTheAutomaticBlanking) {
  // The row holds the tail of a longer line; whether a command clears it depends
  // on the automatic blanking, and F5 and F7 refresh at once only without it.
  struct Row {
    const char* key;
    float autoRedraw;
    std::string statusRow;
    float statusDirty;
  };
  const std::string clean = "X1: 9 Y1: 0 - X2: 0 Y2: 0 - C: 1";
  const Row rows[] = {
      {"{F6}", 0, clean, 0},       {"{F6}", 1, clean + "1", 0}, {"{F7}", 0, clean + " QMV", 0},
      {"{F7}", 1, clean + "1", 1}, {"{F5}", 0, clean, 0},       {"{F5}", 1, clean + "1", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " autoRedraw " + std::to_string(row.autoRedraw));
    LoadEmpty();
    editor.autoRedraw = 0;
    editor.cursorX = 10;
    RefreshStatus();
    editor.cursorX = 9;
    RefreshStatus();
    ASSERT_EQ(StatusRow(), clean + "1") << "the last character of the longer line is left";
    editor.autoRedraw = row.autoRedraw;
    // A poll is a check point: the command runs there and nothing else does.
    During(row.key, [] {
      while (PollKey().empty()) {
      }
    });
    EXPECT_EQ(StatusRow(), row.statusRow);
    EXPECT_EQ(editor.statusDirty, row.statusDirty);
    EXPECT_EQ(editor.autoRedraw, row.autoRedraw);
  }
}

TEST_F(EditorCommandsTest, QuickMoveStepsByTheLengthAtEachPress) {
  LoadEmpty();
  Keys("{F7}{Right}");
  EXPECT_EQ(editor.quickMoveOn, 1);
  EXPECT_EQ(editor.cursorX, 5);
  EXPECT_EQ(StatusRow(), "X1: 5 Y1: 0 - X2: 0 Y2: 0 - C: 1 QMV");
  editor.quickMoveLength = 0.5f;
  Keys("{Right}");
  EXPECT_EQ(editor.cursorX, 5.5f);
  Keys("{F7}{Right}");
  EXPECT_EQ(editor.quickMoveOn, 0);
  EXPECT_EQ(editor.cursorX, 6.5f);
}

TEST_F(EditorCommandsTest, QuickSaveMakesThePictureFileTheWorkFile) {
  LoadEmpty();
  ::chmod("BILD.PXM", 0640);
  Keys(" {Right} ");
  EXPECT_EQ(editor.isSaved, 0);
  EXPECT_NE(StatusRow().find(" SAV"), std::string::npos);
  Keys("{F5}");
  EXPECT_EQ(ReadFileBytes("BILD.PXM"), ReadFileBytes("NEWLINE.DAT"));
  EXPECT_EQ(fs::status("BILD.PXM").permissions(), fs::perms(0640));
  EXPECT_EQ(editor.isSaved, 1);
  EXPECT_EQ(StatusRow(), "X1: 1 Y1: 0 - X2: 0 Y2: 0 - C: 1");
  EXPECT_TRUE(ChannelOpen(1));
  // With nothing new it still rewrites the file, to the same bytes; records
  // drawn afterwards reach the work file, not the picture file.
  const std::string saved = ReadFileBytes("BILD.PXM");
  fs::remove("BILD.PXM");
  Keys("{F5} ");
  EXPECT_EQ(ReadFileBytes("BILD.PXM"), saved);
  EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), saved + CrLfLines({"set", " 1 ", " 0 ", " 1 "}));
}

// The editor's own work file is copied byte for byte; one that another program
// wrote to is copied line by line, as it always was: a line without CR LF gains
// one and nothing after a byte 0x1A goes across.
TEST_F(EditorCommandsTest, QuickSaveCopiesLinesOfAWorkFileWrittenFromOutside) {
  struct OutsideCase {
    const char* name;
    std::string appended;
    std::string saved;  // what the picture file gains over the work file before
  };
  const std::vector<OutsideCase> cases = {
      // An LF alone ends no line: the four are one, which gains its CR LF.
      {"lines ending in LF", "set\n 1 \n 2 \n 3 \n", "set\n 1 \n 2 \n 3 \n\r\n"},
      {"a byte 0x1A", "set\r\n 1 \r\n 2 \x1A 3 \r\n", CrLfLines({"set", " 1 ", " 2 "})},
      {"a last line without its end", "set\r\n 1 \r\n 2 \r\n 3 ", CrLfLines({"set", " 1 ", " 2 ", " 3 "})},
  };
  for (const OutsideCase& row : cases) {
    SCOPED_TRACE(row.name);
    LoadEmpty();
    Keys(" ");
    const std::string before = ReadFileBytes("NEWLINE.DAT");
    {
      std::ofstream out("NEWLINE.DAT", std::ios::binary | std::ios::app);
      out << row.appended;
    }
    Keys("{F5}");
    EXPECT_EQ(ReadFileBytes("BILD.PXM"), before + row.saved);
  }
}

TEST_F(EditorCommandsTest, MenuShowsItsTwelveLines) {
  LoadEmpty();
  editor.title = "Haus, \"alt\"";
  editor.autoRedraw = 0;
  editor.quickMoveLength = -2.5f;
  Keys("{F3}");
  EXPECT_EQ(ScreenText(), Joined({
                              "Tarnwick Pixmora Editor Menü",
                              Repeated("─", 42),
                              "Datei ist: BILD.PXM",
                              "1 Titel: Haus, \"alt\"",
                              "2 Beschreibung:",
                              "Ein Test",
                              "3 Bildschirmmodus: 12",
                              "4 Speichern unter...",
                              "5 Sttusbar-AutoRedraw: nein",
                              "6 QuickMove-Länge: -2.5",
                              "",
                              "Bitte wählen!        -        ESC = Zurück",
                          }));
  EXPECT_EQ(TextCellCharacter(2, 42), 196);
  EXPECT_EQ(TextCellCharacter(2, 43), ' ');
}

TEST_F(EditorCommandsTest, MenuItemsChangeWhatTheyNameAndTheHeaderOnLeaving) {
  struct Row {
    const char* label;
    std::string keys;  // inside the menu, before Esc
    float autoRedrawBefore;
    // Header lines 6, 7 and 8 of the work file afterwards.
    std::array<std::string, 3> header;
    float isSaved, screenMode, autoRedraw, quickMoveLength;
  };
  const std::array<std::string, 3> unchanged{"Bild", "Ein Test", "12"};
  const Row rows[] = {
      {"no item", "", 1, unchanged, 1, 12, 1, 5},
      {"keys that are no item", "x7{Up}{F2}", 1, unchanged, 1, 12, 1, 5},
      {"title", "1 Haus, \"neu\"{Enter}", 1, {" Haus, \"neu\"", "Ein Test", " 12 "}, 0, 12, 1, 5},
      {"the same title", "1Bild{Enter}", 1, {"Bild", "Ein Test", " 12 "}, 0, 12, 1, 5},
      {"description", "2Ein Haus{Enter}", 1, {"Bild", "Ein Haus", " 12 "}, 0, 12, 1, 5},
      {"empty description", "2{Enter}", 1, {"Bild", "", " 12 "}, 0, 12, 1, 5},
      {"mode 13", "32", 1, {"Bild", "Ein Test", " 13 "}, 0, 13, 1, 5},
      {"mode 12 again", "31", 1, {"Bild", "Ein Test", " 12 "}, 0, 12, 1, 5},
      {"mode, other key", "3x", 1, unchanged, 1, 12, 1, 5},
      {"mode, upper-case choice", "3J", 1, unchanged, 1, 12, 1, 5},
      {"blanking: empty", "5{Enter}", 1, unchanged, 1, 12, 0, 5},
      {"blanking: 0", "50{Enter}", 1, unchanged, 1, 12, 0, 5},
      {"blanking: 1", "51{Enter}", 0, unchanged, 1, 12, 1, 5},
      {"blanking: 2 ignored", "52{Enter}", 1, unchanged, 1, 12, 1, 5},
      {"blanking: .5 ignored", "5.5{Enter}", 0, unchanged, 1, 12, 0, 5},
      {"blanking: text refused, then 0", "5ja{Enter}0{Enter}", 1, unchanged, 1, 12, 0, 5},
      {"step: empty", "6{Enter}", 1, unchanged, 1, 12, 1, 0},
      {"step: 0", "60{Enter}", 1, unchanged, 1, 12, 1, 0},
      {"step: 1", "61{Enter}", 1, unchanged, 1, 12, 1, 1},
      {"step: 12", "612{Enter}", 1, unchanged, 1, 12, 1, 12},
      {"step: 2.5", "62.5{Enter}", 1, unchanged, 1, 12, 1, 2.5f},
      {"step: -3", "6-3{Enter}", 1, unchanged, 1, 12, 1, -3},
      {"all three header items", "1T{Enter}2D{Enter}32", 1, {"T", "D", " 13 "}, 0, 13, 1, 5},
      // F1 during an entry is served once the entry is stored; the help's redraw
      // reads the work file's header back over it, and the rewrite writes that.
      {"title, F1 while typing", "1Ne{F1}u{Enter}x", 1, {"Bild", "Ein Test", " 12 "}, 0, 12, 1, 5},
      {"description, F1 while typing", "2Ein {F1}Haus{Enter}x", 1, {"Bild", "Ein Test", " 12 "}, 0, 12, 1, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Load(PictureWithPoint());
    fs::remove("TEST.DAT");
    editor.autoRedraw = row.autoRedrawBefore;
    Keys("{F3}" + row.keys + "{Esc}");
    for (int line = 6; line <= 8; ++line) EXPECT_EQ(FileLine("NEWLINE.DAT", line), row.header[line - 6]) << line;
    EXPECT_EQ(WorkFileRecords(), CrLfLines({"set", " 5 ", " 5 ", " 4 "})) << "the records follow unchanged";
    // The header in memory is the work file's again.
    EXPECT_EQ(editor.title, row.header[0]);
    EXPECT_EQ(editor.description, row.header[1]);
    EXPECT_EQ(editor.isSaved, row.isSaved);
    EXPECT_EQ(editor.screenMode, row.screenMode);
    EXPECT_EQ(CurrentScreenMode(), row.screenMode);
    EXPECT_EQ(editor.autoRedraw, row.autoRedraw);
    EXPECT_EQ(editor.quickMoveLength, row.quickMoveLength);
    EXPECT_EQ(Pixel(5, 5), 4) << "the picture is redrawn";
    // "TEST.DAT" is left behind by a rewrite and holds what the work file holds.
    if (row.isSaved == 0) {
      EXPECT_EQ(ReadFileBytes("TEST.DAT"), ReadFileBytes("NEWLINE.DAT"));
    } else {
      EXPECT_FALSE(fs::exists("TEST.DAT"));
    }
    EXPECT_EQ(ReadFileBytes("BILD.PXM"), PictureWithPoint()) << "only the work file changes";
  }
}

TEST_F(EditorCommandsTest, ModeSwitchRedrawsTheSameCoordinatesClipped) {
  Load(PictureHeaderBytes("Bild") +
       CrLfLines({"set",   " 10 ", " 10 ", " 2 ",   "set",   " 319 ", " 100 ", " 3 ", "set", " 400 ",
                  " 100 ", " 4 ",  "L",    " 300 ", " 150 ", " 500 ", " 150 ", " 5 ", "n",   "n"}));
  EXPECT_EQ(Pixel(400, 100), 4);
  editor.cursorX = 600;
  Keys("{F3}32{Esc}");
  EXPECT_EQ(CurrentGeometry().width, 320);
  EXPECT_EQ(Pixel(10, 10), 2);
  EXPECT_EQ(Pixel(319, 100), 3);
  EXPECT_EQ(Pixel(319, 150), 5);
  EXPECT_EQ(Pixel(300, 150), 5);
  EXPECT_EQ(StatusRow(), "X1: 600 Y1: 0 - X2: 0 Y2: 0 - C: 1") << "mode 13 shows no tokens";
  // And back: the point beyond the small screen was kept in the records.
  Keys("{F3}31{Esc}");
  EXPECT_EQ(CurrentGeometry().width, 640);
  EXPECT_EQ(Pixel(400, 100), 4);
}

TEST_F(EditorCommandsTest, SaveAsFromTheMenuWritesTheWorkFileAsItIsThen) {
  struct Row {
    const char* label;
    std::string keysBefore, keysAfter;  // inside the menu, around the save-as
    float isSaved;
    std::string workTitle;
  };
  const Row rows[] = {
      {"no header item", "", "", 1, "Bild"},
      // The save-as writes the header as it is on disk; the new title reaches
      // the work file on leaving, which makes the picture unsaved again.
      {"title changed after", "", "1Anders{Enter}", 0, "Anders"},
      {"title changed before", "1Vorher{Enter}", "", 0, "Vorher"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Load(PictureWithPoint());
    Keys(" ");
    const std::string workBefore = ReadFileBytes("NEWLINE.DAT");
    bool newNameShown = false;
    KeysWatched("{F3}" + row.keysBefore + "4neu{Enter}x" + row.keysAfter + "{Esc}", [&] {
      newNameShown = newNameShown || (CurrentScreenMode() == 0 && TextRow(3) == "Datei ist: NEU.PXM");
    });
    EXPECT_TRUE(newNameShown);
    EXPECT_EQ(editor.fileName, "NEU.PXM");
    EXPECT_EQ(ReadFileBytes("NEU.PXM"), workBefore);
    EXPECT_EQ(editor.isSaved, row.isSaved);
    EXPECT_EQ(FileLine("NEWLINE.DAT", 6), row.workTitle);
    EXPECT_EQ(ReadFileBytes("BILD.PXM"), PictureWithPoint()) << "the old picture file stays as it was";
    EXPECT_EQ(StatusRow().find(" SAV") != std::string::npos, row.isSaved == 0);
  }
  // Quick saves go to the new name from then on.
  Keys(" {F5}");
  EXPECT_EQ(ReadFileBytes("NEU.PXM"), ReadFileBytes("NEWLINE.DAT"));
  EXPECT_EQ(ReadFileBytes("BILD.PXM"), PictureWithPoint());
}

TEST_F(EditorCommandsTest, HelpInsideTheMenuComesAfterTheNextKey) {
  // F1 while the menu waits: the key is read, the help runs and redraws from the
  // work file (the title typed before is gone), and the menu acts on the key on
  // the graphics screen.
  Load(PictureWithPoint());
  std::vector<std::string> seen;
  KeysWatched("{F3}1Neu{Enter}{F1}6h7{Enter}{Esc}", [&] {
    if (CurrentScreenMode() == 0 && TextRow(1) == "Kurzanleitung:") seen.push_back("help");
    if (CurrentScreenMode() == 12 && TextRow(1) == std::string("Tarnwick Pixmora Editor Men\x81")) {
      seen.push_back("menu on the graphics screen, " + Arming());
    }
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "help");
  EXPECT_EQ(seen.back(), "menu on the graphics screen, 1234567 shown");
  EXPECT_EQ(editor.quickMoveLength, 7) << "the key read before the help was item 6";
  EXPECT_EQ(FileLine("NEWLINE.DAT", 6), "Bild");
  EXPECT_EQ(editor.isSaved, 0) << "item 1 was used, so the header was rewritten";
}

// A check point inside each of these steps must not run F1, F2, F3 or F5: the
// work file is closed or being read there. F7 may run. Afterwards they all run,
// with the work file open again.
TEST_F(EditorCommandsTest, WorkFileCommandsWaitUntilTheStepIsDone) {
  struct Row {
    const char* step;
    std::string keys;
    std::function<void()> run;
  };
  const Row rows[] = {
      {"quick save", "", QuickSave},
      {"header rewrite", "", RewriteHeader},
      {"save-as from the menu", "neu{Enter}x", SavePictureAs},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    LoadEmpty();
    BindProbes({1, 2, 3, 5, 7});
    for (int key : {1, 2, 3, 5, 7}) MarkTrapPending(key);
    ScriptedDisplay& display = During(row.keys, row.run);
    EXPECT_FALSE(display.KeysLeft());
    EXPECT_EQ(probeLog, std::vector<std::string>{"F7 closed"});
    CheckPoint();
    EXPECT_EQ(probeLog, (std::vector<std::string>{"F7 closed", "F1 open", "F2 open", "F3 open", "F5 open"}));
  }
}

TEST_F(EditorCommandsTest, HelpPressedDuringTheSaveAsEntryWaitsForTheSave) {
  LoadEmpty();
  std::vector<std::string> seen;
  OnFunctionKey(1, [&seen] {
    seen.push_back(std::string(ChannelOpen(1) ? "open" : "closed") +
                   (fs::exists("NEU.PXM") ? ", saved" : ", not saved"));
  });
  Keys("{F3}4ne{F1}u{Enter}{F1}x");
  EXPECT_EQ(seen, std::vector<std::string>{"open, saved"}) << "served once, when the menu is shown again";
}

}  // namespace
}  // namespace pxm::test
