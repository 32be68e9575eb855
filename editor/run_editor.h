// The whole run of the editor, with the error report armed around it.
#pragma once

#include <optional>
#include <string>

namespace pxm {

// Never returns: every way through the editor ends the program. With a file
// name (code page 437, in the current folder) the editor opens that picture at
// once, without the banner and the name entry.
[[noreturn]] void RunEditor(const std::optional<std::string>& givenFileName = std::nullopt);

}  // namespace pxm
