/*
 * Types key scripts into a scripted display and checks what the keyboard calls return, what they
 * echo on the text screen and how often they turn to the display. Type loads the script and hands
 * back the display, whose counters some tests read afterwards. Successive reads share one key
 * buffer, so a read that takes half of an extended key leaves the other half to the next. Tests
 * that loop over a table therefore reset the state before each row.
 */
#include "services/keyboard.h"

#include <cfloat>
#include <string>

#include "services/codepage.h"
#include "services/screen.h"
#include "tests/support/display.h"

namespace pxm {
namespace {

using test::ScreenText;

class KeyboardTest : public test::ScriptedKeyboard {};

// An extended key arrives as two characters, a NUL and the scan code, so Up (72) is NUL and H. The
// NUL is built by count because a literal "\0" would convert to an empty string.
std::string Ext(std::uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

TEST_F(KeyboardTest, PollKeyHandsOutKeysFirstInFirstOutWithExtendedKeysWhole) {
  Type("a{Up}b{F3}{Enter}");
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(PollKey(), Ext(scan::kUp));
  EXPECT_EQ(PollKey(), "b");
  EXPECT_EQ(PollKey(), Ext(scan::kF1 + 2));  // a disarmed function key is an ordinary extended key
  EXPECT_EQ(PollKey(), "\r");
  EXPECT_EQ(PollKey(), "");
}

TEST_F(KeyboardTest, KeysTypedAheadAreTakenByTheFollowingReadsInOrder) {
  test::ScriptedDisplay& display = Type("");
  for (char c : std::string("xyz")) PushKey(KeyPress{false, static_cast<std::uint8_t>(c)});
  PushKey(KeyPress{true, scan::kDel});
  EXPECT_EQ(ReadKeys(2), "xy");
  EXPECT_EQ(PollKey(), "z");
  EXPECT_EQ(ReadKeys(2), Ext(scan::kDel));
  EXPECT_EQ(display.fetches, 0) << "keys already buffered need no request to the display";
}

TEST_F(KeyboardTest, ReadKeysCountsAnExtendedKeyAsTwoCharacters) {
  struct Row {
    const char* script;
    // counts and reads run in parallel: ReadKeys(counts[i]) must return reads[i]. In the last row
    // the first two characters are a and the NUL of Right, so the next read begins with its scan
    // code 77, M.
    std::vector<int> counts;
    std::vector<std::string> reads;
  };
  const Row rows[] = {
      {"a{Down}", {3}, {"a" + Ext(scan::kDown)}},
      {"{Left}", {2}, {Ext(scan::kLeft)}},
      // One character at a time: the NUL first, the scan code with the next read.
      {"{Up}x", {1, 1, 1}, {std::string(1, '\0'), "H", "x"}},
      {"a{Right}b", {2, 2}, {"a" + std::string(1, '\0'), "Mb"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    ClearKeyBuffer();
    Type(row.script);
    for (std::size_t i = 0; i < row.counts.size(); ++i) EXPECT_EQ(ReadKeys(row.counts[i]), row.reads[i]) << i;
  }
}

TEST_F(KeyboardTest, TheScanCodeLeftByAOneCharacterReadIsWhatThePollFindsNext) {
  Type("{PgDn}q");
  EXPECT_EQ(ReadKeys(1), std::string(1, '\0'));
  EXPECT_EQ(PollKey(), "Q");  // 81, the scan code of PgDn
  EXPECT_EQ(PollKey(), "q");
}

TEST_F(KeyboardTest, WaitForKeyPollsUntilAKeyAndDropsIt) {
  test::ScriptedDisplay& display = Type("ab");
  // Three fetches bring nothing and the fourth brings a key, hence the 4 below.
  display.quietFetches = 3;
  WaitForKey();
  EXPECT_EQ(display.fetches, 4);
  EXPECT_EQ(PollKey(), "b");
}

struct FieldRow {
  const char* name;
  FieldKind kind;
  const char* script;
  std::string text;  // Text: the field
  float number;      // Number: the value
  int refusals;
  std::string screen;  // the text screen afterwards, from the top
};

// A refused line stays on the screen with the message below it and the prompt then appears again,
// so the expected screens are chains of these pieces.
std::string Refused(const std::string& line) { return line + "\nKorrigieren Sie die Eingabe\n"; }

TEST_F(KeyboardTest, ReadFieldTakesExactlyOneFieldAndRefusesEverythingElse) {
  using enum FieldKind;
  // In Text, blanks around the field go unless quoted, and a quote opens a quoted field only at
  // its start. In Number, 25D-1 is 25 times 10 to the power -1, so 2.5; a value too small becomes
  // 0, while one too large is refused like malformed input. Trailing blanks typed do not appear in
  // the expected screens.
  const FieldRow rows[] = {
      {"blanks around", Text, "  haus  {Enter}", "haus", 0, 0, "?   haus\n"},
      {"quoted comma", Text, "\"a,b\"{Enter}", "a,b", 0, 0, "? \"a,b\"\n"},
      {"quoted blanks kept", Text, "  \" a \"  {Enter}", " a ", 0, 0, "?   \" a \"\n"},
      {"unclosed quote takes the rest", Text, "\"x, y {Enter}", "x, y ", 0, 0, "? \"x, y\n"},
      {"empty", Text, "{Enter}", "", 0, 0, "?\n"},
      {"quote inside a word", Text, "ab\"c{Enter}", "ab\"c", 0, 0, "? ab\"c\n"},
      {"second field", Text, "a,b{Enter}ok{Enter}", "ok", 0, 1, Refused("? a,b") + "? ok\n"},
      {"text after the closing quote", Text, "\"ab\" c{Enter}ok{Enter}", "ok", 0, 1, Refused("? \"ab\" c") + "? ok\n"},
      {"backspace", Text, "hab{Backspace}us{Enter}", "haus", 0, 0, "? haus\n"},
      {"backspace on nothing", Text, "{Backspace}{Backspace}x{Enter}", "x", 0, 0, "? x\n"},
      {"extended and control keys ignored", Text, "a{Left}{Tab}{Esc}{F2}b{Enter}", "ab", 0, 0, "? ab\n"},
      {"umlaut", Text, "Häus{Enter}", "H\x84us", 0, 0, "? Häus\n"},
      {"integer", Number, "12{Enter}", "12", 12, 0, "? 12\n"},
      {"empty is 0", Number, "{Enter}", "", 0, 0, "?\n"},
      {"blanks are 0", Number, "   {Enter}", "", 0, 0, "?\n"},
      {"exponent", Number, "1e3{Enter}", "1e3", 1000, 0, "? 1e3\n"},
      {"D exponent with sign", Number, " 25D-1 {Enter}", "25D-1", 2.5f, 0, "?  25D-1\n"},
      {"fraction", Number, "2.5{Enter}", "2.5", 2.5f, 0, "? 2.5\n"},
      {"no leading digit", Number, "-.5{Enter}", "-.5", -0.5f, 0, "? -.5\n"},
      {"plus and trailing point", Number, "+7.{Enter}", "+7.", 7, 0, "? +7.\n"},
      {"rounded once to single precision", Number, "0.1{Enter}", "0.1", 0.1f, 0, "? 0.1\n"},
      {"largest single", Number, "3.4028235E38{Enter}", "3.4028235E38", FLT_MAX, 0, "? 3.4028235E38\n"},
      {"too small is 0", Number, "1e-50{Enter}", "1e-50", 0, 0, "? 1e-50\n"},
      {"far too small is 0", Number, "-1E-400{Enter}", "-1E-400", 0, 0, "? -1E-400\n"},
      {"letters", Number, "abc{Enter}3{Enter}", "3", 3, 1, Refused("? abc") + "? 3\n"},
      {"two numbers", Number, "1 2{Enter}4{Enter}", "4", 4, 1, Refused("? 1 2") + "? 4\n"},
      {"comma", Number, "1,{Enter}5{Enter}", "5", 5, 1, Refused("? 1,") + "? 5\n"},
      {"too large", Number, "1e39{Enter}-1d400{Enter}6{Enter}", "6", 6, 2,
       Refused("? 1e39") + Refused("? -1d400") + "? 6\n"},
      {"sign only, point only, bare exponent", Number, "-{Enter}.{Enter}1e{Enter}e5{Enter}7{Enter}", "7", 7, 4,
       Refused("? -") + Refused("? .") + Refused("? 1e") + Refused("? e5") + "? 7\n"},
      {"quoted number", Number, "\"8\"{Enter}9{Enter}", "9", 9, 1, Refused("? \"8\"") + "? 9\n"},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.name);
    // GoogleTest runs SetUp once per test, not per row. Each expected screen starts at the top, so
    // the previous row's output must be gone.
    SetUp();
    test::ScriptedDisplay& display = Type(row.script);
    FieldEntry entry = ReadField("", QuestionMark::With, row.kind);
    EXPECT_FALSE(display.KeysLeft());
    if (row.kind == Text) {
      EXPECT_EQ(entry.text, row.text);
    } else {
      // Exact comparison without a tolerance: 0.1 must give the same float as 0.1f. Zero and
      // negative zero compare equal.
      EXPECT_EQ(entry.number, row.number);
    }
    std::string screen = ScreenText();
    int refusals = 0;
    for (std::size_t at = screen.find("Korrigieren"); at != std::string::npos;
         at = screen.find("Korrigieren", at + 1)) {
      ++refusals;
    }
    EXPECT_EQ(refusals, row.refusals);
    EXPECT_EQ(screen, row.screen);
  }
}

TEST_F(KeyboardTest, APromptWithoutQuestionMarkIsShownAsGivenAndTheCursorEndsOnTheNextRow) {
  Type("13{Enter}");
  LocateText(5, 1);
  FieldEntry entry = ReadField("Farb-Nr.: ", QuestionMark::Without, FieldKind::Number);
  EXPECT_EQ(entry.number, 13);
  EXPECT_EQ(ScreenText(), "\n\n\n\nFarb-Nr.: 13\n");
  EXPECT_EQ(TextCursorRow(), 6);
  EXPECT_EQ(TextCursorColumn(), 1);
}

TEST_F(KeyboardTest, BackspaceErasesAcrossARowWrapAndAfterTheScreenScrolled) {
  // 79 characters leave one place on an 80-column row: a fills it and b wraps to the next row, so
  // the two Backspaces must cross the row boundary before c lands in column 80. Started on row 25,
  // the wrap scrolls the screen by one, which puts the prompt on row 24 under 23 empty rows.
  const std::string prompt(79, 'p');
  struct Row {
    const char* name;
    int startRow;
    std::string screen;
  };
  const Row rows[] = {
      {"wrap", 1, prompt + "c\n"},
      {"wrap on the last row scrolls", 25, std::string(23, '\n') + prompt + "c\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    Type("ab{Backspace}{Backspace}c{Enter}");
    LocateText(row.startRow, 1);
    EXPECT_EQ(ReadLine(prompt), "c");
    EXPECT_EQ(ScreenText(), row.screen);
  }
}

TEST_F(KeyboardTest, AnEntryStopsGrowingAt255Characters) {
  Type("{x 300}{Enter}");
  // The 45 characters beyond the limit are dropped without ending the entry; Enter still completes
  // it.
  EXPECT_EQ(ReadField("", QuestionMark::Without, FieldKind::Text).text, std::string(255, 'x'));
}

TEST_F(KeyboardTest, ReadLineReturnsTheLineExactlyAsTyped) {
  // ReadField would refuse this line for its commas; ReadLine does not split it into fields.
  Type("  a, \"b\"  ,c {Enter}");
  EXPECT_EQ(ReadLine("Titel: "), "  a, \"b\"  ,c ");
  EXPECT_EQ(ScreenText(), "Titel:   a, \"b\"  ,c\n");
}

TEST_F(KeyboardTest, SleepAndBeepGoToTheDisplay) {
  // The key waits before the pause and the beep, so the final poll can show that neither consumed
  // it.
  test::ScriptedDisplay& display = Type("k");
  SleepSeconds(1);
  Beep();
  EXPECT_EQ(display.pauses, 1);
  EXPECT_EQ(display.beeps, 1);
  EXPECT_EQ(PollKey(), "k") << "a pause takes no key";
}

}  // namespace
}  // namespace pxm
