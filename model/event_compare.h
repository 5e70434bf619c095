#pragma once
#include <cstddef>

class CObjectEvent;

// Whether a comparison looks at the selection marks of notes, tempo points and sequences.
enum class SelectionMarks { kIgnored, kCompared };

// 1 when both events are of the same kind with the same stored fields.
bool SameEventFields(const CObjectEvent& a, const CObjectEvent& b, SelectionMarks marks = SelectionMarks::kIgnored);

// The heap memory one event takes, its data bytes included.
size_t EventBytes(const CObjectEvent& event);

// Frees every event of a list from `first` on.
void FreeEventList(CObjectEvent* first);
