#pragma once
// The matrix editor's keyboard column and velocity lane as a screen reader reads them. The
// column is a list of the keys in view, each named by its note in French ("Do 3", "Fa dièse 4",
// on the octaves of the column's pictures) with the number of the sequence's notes on it, and
// pressing one does what a click does (sounds it, selects its notes). The lane is a list of the
// stalks of the notes in view, each a slider named by its note and start, its value the
// velocity, which a reader may set (one undo step, as a drag of the stalk makes).
#include <QAccessibleInterface>
#include <QString>

class PianoKeyboard;
class VelocityLane;

QAccessibleInterface* MakeKeyboardAccessible(PianoKeyboard* keyboard);
QAccessibleInterface* MakeVelocityLaneAccessible(VelocityLane* lane);
// "Do 3", "Do dièse 3" … "Si 3" for a pitch 0–127 (60 is "Do 3").
QString FrenchNoteName(int pitch);
