#pragma once
// Time-signature changes by bar: the list the signature dialog shows and the edits it makes.
// A change is kept at the start of its bar; the one at bar 0 is the song's first signature and
// may be given other values but is neither moved nor removed. Every edit marks the song
// modified and recomputes the changes' ticks; callers bracket each in one undo step.
#include <vector>

class CSong;

constexpr int kMaxSignatureBar = 9998;  // zero-based; bar 9999 as shown
constexpr int kMaxSignatureNumerator = 99;

struct SignatureChange {
  int bar = 0;          // zero-based
  int numerator = 4;    // 1–99
  int denominator = 4;  // 1, 2, 4 … 64
  bool operator==(const SignatureChange&) const = default;
};

// The song's changes in bar order.
std::vector<SignatureChange> ListSignatureChanges(const CSong& song);
// 1 when numerator and denominator make a signature the song can hold (a denominator that is a
// power of two up to 64) and the bar is within 0–kMaxSignatureBar.
bool IsValidSignatureChange(const SignatureChange& change);
// Sets the change at its bar, replacing the one there. 0 (nothing changed) when refused.
bool SetSignatureChange(CSong& song, const SignatureChange& change);
// Gives the change at fromBar the values and bar of `change`, replacing one already at the new
// bar. Refused (0) when there is none at fromBar, or when it would move the one at bar 0.
bool EditSignatureChange(CSong& song, int fromBar, const SignatureChange& change);
// Removes the change at the bar; refused (0) for bar 0 or when there is none.
bool RemoveSignatureChange(CSong& song, int bar);
