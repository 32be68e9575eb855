// The name the editor gives itself on the display: "Pixmora-Editor", and from
// the moment its picture is known "Pixmora-Editor – HAUS.PXM", with a "*"
// before the file name while there are unsaved changes (as " SAV" shows).
#pragma once

#include <string>

namespace pxm {

// The title for the editor's state now, in UTF-8.
std::string EditorTitle();
// Gives the display that title; cheap when it has not changed.
void ShowEditorTitle();

}  // namespace pxm
