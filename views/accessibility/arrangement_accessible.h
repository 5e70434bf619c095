#pragma once
// The arrangement's editing area as a screen reader reads it: the position pointer and the two
// locators, then every sequence that shows in the box as an item of a list (track, start, end,
// name, selected). Sequences outside the box get no object.
#include <QAccessibleInterface>
#include <vector>

class ArrEditorBox;
class CSequence;

QAccessibleInterface* MakeArrangementAccessible(ArrEditorBox* box);
// The sequences that show in the box, in the song's order: what the list holds.
std::vector<const CSequence*> VisibleSequences(const ArrEditorBox* box);
