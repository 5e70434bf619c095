#pragma once
#include <cstdint>

class CObjectEvent;
class CObjectMetaEventText;
class CObjectMetaEventTempo;
class CObjectMetaEventTimeSignature;
class CSequence;
struct ControllerIndexEntry;

// Heads and tails of every list the song owns, and the project flags.
// `CSong::Clear` frees the elements and zeroes the whole block.
struct SongLists {
  CObjectMetaEventText* infoTextHead;  // information texts, at most one per kind
  CObjectMetaEventText* infoTextTail;
  CObjectEvent* trackEventHead[16];  // per track: control and program changes sorted by tick
  CObjectEvent* trackEventTail[16];
  CObjectMetaEventTimeSignature* signatureHead;  // sorted by bar, at most one per bar
  CObjectMetaEventTimeSignature* signatureTail;
  CObjectMetaEventTempo* tempoHead;  // sorted by tick, at most one per tick
  CObjectMetaEventTempo* tempoTail;
  CObjectMetaEventText* trackNames[16];  // kind-3 texts, filled only while exporting
  ControllerIndexEntry* indexHead;       // controller index, in indexing order
  ControllerIndexEntry* indexTail;
  CObjectEvent* sysExHead;  // system-exclusive messages kept from files, in file order
  CObjectEvent* sysExTail;
  CSequence* sequenceHead;  // sequences in creation order
  CSequence* sequenceTail;
  int32_t projectOpen;  // 1 while a project is open
  int32_t modified;     // 1 when the song differs from its file
};
