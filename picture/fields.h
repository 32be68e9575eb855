// Field reading and writing on the text channels. Lines end with CR, an LF right
// after it belongs to the line end, a lone LF does not end a line, and 0x1A ends
// the file. Number and text fields also end at a comma. Reading past the end of
// the file is error 62.
#pragma once

#include <string>
#include <string_view>

namespace pxm {

void WriteTextLine(int channel, std::string_view text);
void WriteNumberLine(int channel, float value);
// Lines that already end in CR LF, handed over in one piece: on a channel open
// for appending they reach the system in a single write, so no reader and no
// program stopped half-way ever sees part of them.
void WriteLines(int channel, std::string_view lines);

std::string ReadTextField(int channel);
float ReadNumberField(int channel);
std::string ReadWholeLine(int channel);

// Copies the rest of channel from to channel to as reading each line whole and
// writing it back would, a block at a time; lastLine ends holding the last line
// copied.
void CopyWholeLines(int from, int to, std::string& lastLine);

}  // namespace pxm
