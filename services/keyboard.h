// The keyboard: a first-in first-out buffer of key presses filled by the display
// backend, and the reading operations the programs use. Presses of armed function
// keys never enter the buffer: they make their handler pending (traps.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/keys.h"

namespace pxm {

// Called by display backends for every key press; an armed function key goes to
// its trap instead of the buffer.
void PushKey(const KeyPress& key);
bool KeyBufferEmpty();
void ClearKeyBuffer();

// A press of the pointer (a mouse button, a tap) on the picture, at the pixel of
// the screen it points at. Only the editor's key loop takes it (PollDrawingInput);
// every other read passes over it.
void PushPointer(int x, int y);
// Called by a display when the user asks to close it. While the editor waits for
// a drawing key (PollDrawingInput) with nothing typed ahead, the request is taken
// as an Esc press, so the exit dialogue asks first, and the call is true. At any
// other moment it is false: the display ends as switched off.
bool PushCloseRequest();

// No wait: "" when no key is waiting, one character, or NUL plus the scan code.
// Each call is a check point for pending function-key handlers.
std::string PollKey();
// Waits for n characters without echo; an extended key counts as two.
std::string ReadKeys(int n);
struct PointerPress {
  int x = 0;
  int y = 0;
};
struct DrawingInput {
  std::string key;  // as PollKey returns it; empty for a pointer press or nothing
  std::optional<PointerPress> pointer;
};
// The key loop's poll: PollKey, which also hands over a pointer press waiting
// ahead of the keys, and during which a request to close the display is taken
// as Esc.
DrawingInput PollDrawingInput();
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
