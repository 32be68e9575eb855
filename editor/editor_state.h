// The editor's state: one fixed set of variables for the whole run, shared by
// every step of the editor under these names. Numbers are single-precision reals
// and are rounded only where an integer is needed; the line tool's flags are the
// texts "j" and "n", the other flags the numbers 0 and 1. At program start every
// number is 0 and every text empty, except isSaved, which is 1, so that a load
// that fails ends without asking to save.
#pragma once

#include <string>

#include "picture/header.h"
#include "picture/renderer.h"

namespace pxm {

struct EditorState {
  std::string fileName;
  std::string lineBuffer;
  std::string creationDate;
  std::string creationTime;
  std::string title;
  std::string description;
  float screenMode = 0;
  // recordKeyword, recordX, recordY, recordX2, recordY2, recordColour,
  // recordBox, recordFill, recordRadius, recordText: the record being replayed.
  RecordVariables record;
  std::string workFileName;
  std::string extendedKeyPrefix;
  float toolMode = 0;
  float statusDirty = 0;
  float isSaved = 1;
  float quickMoveLength = 0;
  float quickMoveOn = 0;
  float cursorX = 0;
  float cursorY = 0;
  float colour = 0;
  std::string boxFlag;
  std::string fillFlag;
  float statusLineOn = 0;
  float autoRedraw = 0;
  float drawModeOn = 0;
  float cursorMarkState = 0;
  std::string keyRaw;
  std::string key;
  float previousCursorX = 0;
  float previousCursorY = 0;
  float endX = 0;
  float previousEndX = 0;
  float endY = 0;
  float previousEndY = 0;
  float lineStage = 0;
  float circleStage = 0;
  float radius = 0;
  float previousRadius = 0;
  float colourEntry = 0;
  float toggleTemp = 0;
  std::string statusText;
  float nextMarkState = 0;
  float toggleTemp2 = 0;
  float nextStage = 0;
  std::string nextBox;
  std::string nextFill;
  float exitAfterSave = 0;
  std::string exitAnswer;
  float errorFileNumber = 0;
  std::string programName;
  std::string programVersion;
  float headerChanged = 0;
  std::string menuScratch;
  std::string menuChoice;
  std::string oldDescription;
  float oldScreenMode = 0;
};

// The values of toolMode: no tool (the cursor alone), the line tool, the circle
// tool.
constexpr float kNoTool = 0;
constexpr float kLineTool = 1;
constexpr float kCircleTool = 2;

// The stages of lineStage and circleStage: not begun; the figure being shaped
// (the line's free end follows the cursor, the circle's radius is sized); the
// whole figure being moved.
constexpr float kStageNotBegun = 0;
constexpr float kStageShaping = 1;
constexpr float kStageMoving = 2;

// The one instance of the run.
extern EditorState editor;

// A picture's header, read at loading or by a redraw, into the header variables.
void TakeHeader(PictureHeader header);

}  // namespace pxm
