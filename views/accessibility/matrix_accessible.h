#pragma once
// A matrix editor's note grid as a screen reader reads it: the notes that show in the grid as
// items of a list (pitch, start, length, velocity, selected). Notes outside the grid get no
// object; the list is gathered at most once per turn of the event loop (and again after input),
// so a reader walking it costs one pass over the sequence per question, and an edit between two
// questions is seen.
#include <QAccessibleInterface>
#include <vector>

class CObjectEventNote;
class MatrixBox;

QAccessibleInterface* MakeMatrixAccessible(MatrixBox* box);
// The notes that show in the box, in the sequence's order.
std::vector<const CObjectEventNote*> VisibleNotes(const MatrixBox* box);
