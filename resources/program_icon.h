#pragma once
#include <QIcon>
#include <QImage>

// The program's icon, drawn by code: an eighth note on a light blue ground in a dark frame.
// Sizes 16 (the small icon, 102) and 32.
QImage MakeProgramIconPicture(int size);
QIcon MakeProgramIcon();
