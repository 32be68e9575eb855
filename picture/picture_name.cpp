/*
 * Turns a typed name into a picture file's name: prompt, check, then capitals and ending.
 */
#include "picture/picture_name.h"

#include "program/program_end.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace pxm {

bool IsAcceptablePictureName(std::string_view entry) {
  // A dot is refused because the ending is added later: "A.PXM" would become "A.PXM.PXM".
  return !entry.empty() && entry.size() <= kMaxPictureNameLength && entry.find('.') == std::string_view::npos;
}

std::string PictureFileName(std::string_view entry) {
  std::string name(entry);
  // Only a to z change: umlauts and other code page 437 letters keep their case.
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name + ".PXM";
}

std::string AskPictureFileName() {
  PrintText("Bitte geben Sie den Dateinamen (ohne Endung) ein:");
  std::string entry = ReadField("", QuestionMark::With, FieldKind::Text).text;
  if (!IsAcceptablePictureName(entry)) {
    // A refused name ends the program with its own status; there is no second prompt.
    Beep();
    EndProgram(kRefusedNameStatus);
  }
  return PictureFileName(entry);
}

}  // namespace pxm
