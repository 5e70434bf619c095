#pragma once

class CObjectEvent;
struct ControllerIndexEntry;

// A copy of a channel event (all fields), with its links and index entry cleared;
// null for meta events or when allocation fails.
CObjectEvent* CloneChannelEvent(const CObjectEvent* source);

// The index entry of a control or program change, else null.
ControllerIndexEntry* IndexEntryOf(CObjectEvent* event);
