#pragma once
// The tempo editor's box as a screen reader reads it: the tempo changes that show in it as
// items of a list (value, position, selected), gathered at most once per turn of the event loop (and again after input).
#include <QAccessibleInterface>

class TempoEditorBox;

QAccessibleInterface* MakeTempoAccessible(TempoEditorBox* box);
