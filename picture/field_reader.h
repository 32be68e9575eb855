// Field readers working on a channel already looked up, for callers that read
// many fields in a row (the renderer); the public ones in fields.h look the
// channel up each time. Texts are assigned into the caller's strings so their
// capacity is reused from record to record.
#pragma once

#include <string>

#include "picture/channel_state.h"

namespace pxm::detail {

float ReadNumberFrom(Channel& channel);
void ReadTextInto(Channel& channel, std::string& text);
void ReadLineInto(Channel& channel, std::string& text);

}  // namespace pxm::detail
