/*
 * Shows the key guide on the dialogue screen until a key is pressed, then brings the picture back,
 * with F2 to F7 disarmed throughout.
 */
#include "editor/help_screen.h"

#include <array>
#include <string_view>

#include "editor/dialogue_screen.h"
#include "editor/function_keys.h"
#include "editor/redraw.h"
#include "services/codepage.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace pxm {
namespace {

// The keys are named in capitals here, though the commands are the lower-case
// letters.
constexpr std::array<std::string_view, 10> kHelpLines{
    "Kurzanleitung:",
    "Mit Tarnwick Pixmora können Sie Grafikdateien erstellen"_cp,
    "und bearbeiten. Sie verwenden gerade den Pixmora Editor. Hier",
    "ein Überblick über die Funktionstasten:"_cp,
    "Hoch, runter, links, rechts: Steuerung des grafischen Cursors",
    "Leertaste: Punkt setzen (PointSet)",
    "L: Linienmodi (LineMode)",
    "C: Wahl einer Farbnummer (Colour)",
    "+, -: Duchblättern der Farbnummern"_cp,
    "E: Kreismodi",
};

}  // namespace

void ShowHelp() {
  DisarmCommandKeys();
  EnterDialogueScreen();
  ClearScreen();
  for (std::string_view line : kHelpLines) PrintText(line);
  WaitForKey();
  // The redraw comes before the arming, so none of F2 to F7 is armed while the picture is rebuilt,
  // and it runs with the soft-key line still hidden.
  RedrawPicture();
  ArmCommandKeys();
}

}  // namespace pxm
