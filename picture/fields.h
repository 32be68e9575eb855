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

std::string ReadTextField(int channel);
float ReadNumberField(int channel);
std::string ReadWholeLine(int channel);

}  // namespace pxm
