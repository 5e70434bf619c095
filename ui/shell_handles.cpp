/*
 * Fills and empties the cursors and pictures of a ShellHandles. Loading turns each drawn image
 * into a pixmap and files it under its resource number, where Bitmap() finds it; releasing leaves
 * the window pointers and the brush alone.
 */
#include "ui/shell_handles.h"

#include "resources/level_meter_picture.h"
#include "resources/mixer_pictures.h"
#include "resources/mute_button_picture.h"
#include "resources/piano_keyboard_picture.h"
#include "resources/program_cursors.h"
#include "resources/tool_palette_picture.h"

namespace {
// In ShellCursor order.
constexpr int kCursorIds[4] = {kCursorOpenHandId, kCursorScissorsId, kCursorGlueId, kCursorEraserId};
}  // namespace

void LoadShellResources(ShellHandles& handles) {
  // Slots and ids share one index, so kCursorIds must keep ShellCursor's order.
  for (size_t i = 0; i < handles.cursors.size(); ++i) handles.cursors[i] = MakeProgramCursor(kCursorIds[i]);
  // The pictures are drawn by code in resources/; each module that owns a picture adds its line.
  handles.bitmaps[106] = QPixmap::fromImage(MuteButtonPicture());
  handles.bitmaps[107] = QPixmap::fromImage(MakeToolPalettePicture());
  handles.bitmaps[103] = QPixmap::fromImage(MakePianoKeyboardPicture());
  handles.bitmaps[111] = QPixmap::fromImage(LevelMeterPicture());
  for (int id : {kFaderScalePicture, kFaderKnobPicture, kBalanceKnobPicture, kBalanceSwitchPicture})
    handles.bitmaps[id] = QPixmap::fromImage(MixerPicture(id));
}

void ReleaseShellResources(ShellHandles& handles) {
  handles.bitmaps.clear();
  // The array keeps its four slots, each set back to the default cursor.
  for (QCursor& cursor : handles.cursors) cursor = QCursor();
}
