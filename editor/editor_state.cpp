#include "editor/editor_state.h"

namespace pxm {

EditorState editor;

}  // namespace pxm
