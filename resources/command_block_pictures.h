#pragma once
// The command block's two pictures, drawn by code: 104 is the panel with every control at rest,
// 105 holds the lit state of each button and switch, copied over the panel where a control is lit.
#include <QImage>

inline constexpr int kCommandBlockPanelPicture = 104;
inline constexpr int kCommandBlockLitPicture = 105;

inline constexpr int kCommandBlockPanelWidth = 255;
inline constexpr int kCommandBlockPanelHeight = 96;
// The lit pieces: six 39 x 32 buttons in a row from (1, 1), step 41, then the two 42 x 16
// switches at (248, 0) and (248, 19).
inline constexpr int kCommandBlockLitWidth = 290;
inline constexpr int kCommandBlockLitHeight = 35;

// Picture 104 (255 x 96) or 105 (290 x 35); any other number answers a null image.
// Needs a running QGuiApplication (the switch labels are drawn with a font).
QImage CommandBlockPicture(int resourceId);
