// The line entries: ReadField takes exactly one field from a typed line, ReadLine
// the line as it is.
//
// A line is typed with echo at the text cursor; Backspace erases the last
// character on the screen and in the entry, Enter ends the line and moves the
// cursor to the start of the next row. Extended keys and other control
// characters are ignored, and the entry stops growing at 255 characters. A line
// that is not exactly one field of the asked kind is refused with a message and
// the prompt is shown again. Function-key handlers wait until the whole entry is
// done: one check point follows it.
#include <optional>
#include <vector>

#include "services/field_grammar.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/traps.h"

namespace pxm {
namespace {

constexpr std::size_t kMaxEntryLength = 255;

// Where an echoed character landed, so Backspace can blank exactly that cell.
struct EchoCell {
  int row;
  int column;
};

// Prints one typed character and returns its cell. The screen wraps only when a
// character follows a filled row, so a cursor that does not move means the last
// column was just filled; a wrap that keeps the row means the rows scrolled up,
// and the cells typed before moved up with them.
EchoCell Echo(char typed, std::vector<EchoCell>& echoed) {
  int rowBefore = TextCursorRow();
  int columnBefore = TextCursorColumn();
  PrintText(std::string_view(&typed, 1), LineEnd::Without);
  int rowAfter = TextCursorRow();
  int columnAfter = TextCursorColumn();
  if (rowAfter == rowBefore && columnAfter == columnBefore) return {rowBefore, columnBefore};
  if (rowAfter == rowBefore && columnAfter != columnBefore + 1) {
    for (EchoCell& cell : echoed) --cell.row;
  }
  return {rowAfter, columnAfter - 1};
}

// Blanks the cell and puts the cursor there, where the next character will go.
// A cell scrolled off the top is gone already.
void Erase(const EchoCell& cell) {
  if (cell.row < 1) return;
  LocateText(cell.row, cell.column);
  PrintText(" ", LineEnd::Without);
  LocateText(cell.row, cell.column);
}

std::string TypeLine() {
  std::string entry;
  std::vector<EchoCell> echoed;
  for (;;) {
    KeyPress key = NextKeyPress();
    if (key.extended) continue;
    if (key.code == ascii::kEnter) {
      PrintText("", LineEnd::With);
      return entry;
    }
    if (key.code == ascii::kBackspace) {
      if (!entry.empty()) {
        entry.pop_back();
        Erase(echoed.back());
        echoed.pop_back();
      }
      continue;
    }
    if (key.code < 32 || key.code == 127) continue;
    if (entry.size() >= kMaxEntryLength) continue;
    entry.push_back(static_cast<char>(key.code));
    echoed.push_back(Echo(entry.back(), echoed));
  }
}

// Reads the field of a typed line into text as the fields of the picture files
// are read. False when the field did not end with the line, since then a second
// field follows it (after a comma, or after blanks for a number).
bool OnlyField(std::string_view line, FieldForm form, std::string& text) {
  FieldScanner scanner(form, text, kMaxEntryLength);
  const char* end = line.data() + line.size();
  return scanner.Scan(line.data(), end, true) == end && scanner.EndedBy() == FieldScanner::Ending::EndOfBytes;
}

// A number field: blanks alone are 0; otherwise the whole field must be one
// number that a single-precision real can hold.
std::optional<float> NumberOf(std::string_view field) {
  if (field.empty()) return 0.0f;
  ScannedNumber number = ScanNumber(field);
  if (number.length != field.size() || number.tooLarge) return std::nullopt;
  return number.value;
}

void PrintPrompt(std::string_view prompt, QuestionMark questionMark) {
  PrintText(prompt, LineEnd::Without);
  if (questionMark == QuestionMark::With) PrintText("? ", LineEnd::Without);
}

}  // namespace

FieldEntry ReadField(std::string_view prompt, QuestionMark questionMark, FieldKind kind) {
  FieldEntry field;
  for (;;) {
    PrintPrompt(prompt, questionMark);
    std::string line = TypeLine();
    const bool oneField = OnlyField(line, kind == FieldKind::Text ? FieldForm::Text : FieldForm::Number, field.text);
    if (oneField && kind == FieldKind::Text) break;
    if (std::optional<float> number = oneField ? NumberOf(field.text) : std::nullopt) {
      field.number = *number;
      break;
    }
    PrintText("Korrigieren Sie die Eingabe", LineEnd::With);
  }
  CheckPoint();
  return field;
}

std::string ReadLine(std::string_view prompt) {
  std::string line;
  ReadLineInto(prompt, line);
  return line;
}

void ReadLineInto(std::string_view prompt, std::string& line) {
  PrintText(prompt, LineEnd::Without);
  line = TypeLine();
  CheckPoint();
}

}  // namespace pxm
