// The keyboard: a first-in first-out buffer of key presses filled by the display
// backend, and the reading operations the programs use. Presses of armed function
// keys never enter the buffer: they make their handler pending (traps.h).
#pragma once

#include <string>
#include <string_view>

#include "services/keys.h"

namespace pxm {

// Called by display backends for every key press; an armed function key goes to
// its trap instead of the buffer.
void PushKey(const KeyPress& key);
bool KeyBufferEmpty();
void ClearKeyBuffer();

// No wait: "" when no key is waiting, one character, or NUL plus the scan code.
// Each call is a check point for pending function-key handlers.
std::string PollKey();
// Waits for n characters without echo; an extended key counts as two.
std::string ReadKeys(int n);
// Polls until a key arrives and drops it.
void WaitForKey();
// Waits for the next whole key press without a check point (the line entries use
// it, and run one check point once the line is complete).
KeyPress NextKeyPress();

enum class QuestionMark { Without, With };
enum class FieldKind { Text, Number };
struct FieldEntry {
  std::string text;  // FieldKind::Text: the field without surrounding blanks or quotes
  float number = 0;  // FieldKind::Number: the value (an empty entry gives 0)
};
// Prints the prompt (and "? " when asked), reads a line with echo and Backspace,
// and takes exactly one field from it. A second field (a comma outside quotes) or,
// for a number, anything that is not one is refused with
// "Korrigieren Sie die Eingabe" and the prompt is shown again.
FieldEntry ReadField(std::string_view prompt, QuestionMark questionMark, FieldKind kind);
// Prints the prompt and returns the typed line unchanged.
std::string ReadLine(std::string_view prompt);
// The same, storing the line in `line` before the read's check point: a handler
// served there finds the entry already in place, and may replace it.
void ReadLineInto(std::string_view prompt, std::string& line);

// Waits the given seconds or until a key is pressed; the key stays in the buffer.
void SleepSeconds(float seconds);
// The bell.
void Beep();

}  // namespace pxm
