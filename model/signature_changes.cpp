/*
 * Edits the song's time-signature list, which is kept sorted by bar with at most one change put at
 * a bar. The public functions validate first, then alter the list through Put, Store or Unlink,
 * and finish with Changed, which marks the song and derives the ticks again from the bars. A
 * refused edit returns before Changed, so it leaves no mark on the song.
 */
#include "model/signature_changes.h"

#include <cstdint>
#include <new>

#include "model/intrusive_list.h"
#include "model/song.h"

namespace {

using Signature = CObjectMetaEventTimeSignature;

Signature* Next(CObjectEvent* e) { return static_cast<Signature*>(e->next); }

Signature* FindAt(CSong& song, int bar) {
  for (Signature* e = song.lists.signatureHead; e != nullptr; e = Next(e))
    if (e->bar == bar) return e;
  return nullptr;
}

// Turns a denominator into its power of two: 8 gives 3, while 6 matches none and gives -1.
int PowerOf(int denominator) {
  for (int power = 0; power <= kMaxDenominatorPower; ++power)
    if ((1 << power) == denominator) return power;
  return -1;
}

// The four bytes of a change: a click on every beat (24 clocks a quarter) and 8 32nds a quarter.
void Store(Signature* e, const SignatureChange& change) {
  // The denominator must have been validated, because a power of -1 would make the shifts below
  // undefined. A quarter has power 2 and gives 96 >> 2 = 24 clocks, an eighth 12.
  const int power = PowerOf(change.denominator);
  const int clocks = (96 >> power) > 0 ? (96 >> power) : 1;
  e->SetSignature(static_cast<uint8_t>(change.numerator), static_cast<uint8_t>(power), static_cast<uint8_t>(clocks), 8);
}

void Unlink(CSong& song, Signature* e) {
  ListUnlink(song.lists.signatureHead, song.lists.signatureTail, e);
  delete e;
}

// Inserts a new change in bar order, or overwrites the one at its bar.
bool Put(CSong& song, const SignatureChange& change) {
  if (Signature* there = FindAt(song, change.bar)) {
    Store(there, change);
    return true;
  }
  // Stays null when no later change exists, which places the new one at the end.
  Signature* before = nullptr;
  for (Signature* e = song.lists.signatureHead; e != nullptr; e = Next(e)) {
    if (e->bar > change.bar) {
      before = e;
      break;
    }
  }
  auto* created = new (std::nothrow) Signature();
  if (created == nullptr) return false;
  created->bar = change.bar;
  Store(created, change);
  ListInsertBefore(song.lists.signatureHead, song.lists.signatureTail, before, created);
  return true;
}

void Changed(CSong& song) {
  song.SetModified();
  song.RecomputeSignatureTicks();
}

}  // namespace

std::vector<SignatureChange> ListSignatureChanges(const CSong& song) {
  std::vector<SignatureChange> out;
  for (const CObjectEvent* e = song.lists.signatureHead; e != nullptr; e = e->next) {
    const auto* signature = static_cast<const Signature*>(e);
    uint8_t bytes[4] = {4, 2, 24, 8};
    signature->GetSignature(bytes);
    // A stored power beyond the limit is listed as 2, a quarter, rather than shifted by.
    out.push_back({signature->bar, bytes[0], 1 << (bytes[1] <= kMaxDenominatorPower ? bytes[1] : 2)});
  }
  return out;
}

bool IsValidSignatureChange(const SignatureChange& change) {
  return change.bar >= 0 && change.bar <= kMaxSignatureBar && change.numerator >= 1 &&
         change.numerator <= kMaxSignatureNumerator && PowerOf(change.denominator) >= 0;
}

bool SetSignatureChange(CSong& song, const SignatureChange& change) {
  if (!IsValidSignatureChange(change)) return false;
  if (!Put(song, change)) return false;
  Changed(song);
  return true;
}

bool EditSignatureChange(CSong& song, int fromBar, const SignatureChange& change) {
  if (!IsValidSignatureChange(change)) return false;
  Signature* from = FindAt(song, fromBar);
  if (from == nullptr) return false;
  if (fromBar == 0 && change.bar != 0) return false;
  if (change.bar == fromBar) {
    Store(from, change);
  } else {
    // Made at its new bar first, so a failed allocation leaves the old one in place.
    if (!Put(song, change)) return false;
    // If the new bar already held a change, Put has overwritten it, so the list ends up one
    // shorter.
    Unlink(song, from);
  }
  Changed(song);
  return true;
}

bool RemoveSignatureChange(CSong& song, int bar) {
  if (bar == 0) return false;
  Signature* e = FindAt(song, bar);
  if (e == nullptr) return false;
  Unlink(song, e);
  Changed(song);
  return true;
}
