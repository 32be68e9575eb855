/*
 * Defines the one global editor state and fills its header fields, moving the texts out of a
 * header taken by value.
 */
#include "editor/editor_state.h"

#include <utility>

#include "picture/header.h"

namespace pxm {

EditorState editor;

void TakeHeader(PictureHeader header) {
  editor.creationDate = std::move(header.creationDate);
  editor.creationTime = std::move(header.creationTime);
  editor.title = std::move(header.title);
  editor.description = std::move(header.description);
  editor.screenMode = header.screenMode;
}

}  // namespace pxm
