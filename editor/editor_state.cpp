#include "editor/editor_state.h"

namespace pxm {

EditorState editor;

void ResetEditorState() { editor = EditorState{}; }

}  // namespace pxm
