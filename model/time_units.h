#pragma once
#include <chrono>
#include <compare>
#include <cstdint>

// The units time is counted in where one part of the program hands a time to another: song
// positions in ticks, clock times as std::chrono durations (microseconds for what is sent and
// scheduled, milliseconds for timers), and audio positions in frames. A position and a length
// of one unit are distinct types, so adding two positions, or a tick to a frame, does not
// compile. Nothing converts implicitly from or to a plain integer: `value()` gives it back.

// A point on one unit's axis (`Position`) and a distance along it (`Length`). A position moves
// by a length, two positions are a length apart; lengths add, negate and scale.
template <class Unit>
class Length {
public:
  using Rep = typename Unit::LengthRep;
  constexpr Length() = default;
  constexpr explicit Length(Rep count) : count_(count) {}
  constexpr Rep value() const { return count_; }

  friend constexpr auto operator<=>(Length, Length) = default;
  friend constexpr Length operator+(Length a, Length b) { return Length(a.count_ + b.count_); }
  friend constexpr Length operator-(Length a, Length b) { return Length(a.count_ - b.count_); }
  friend constexpr Length operator*(Length a, Rep n) { return Length(a.count_ * n); }
  friend constexpr Length operator*(Rep n, Length a) { return Length(n * a.count_); }
  constexpr Length operator-() const { return Length(-count_); }
  constexpr Length& operator+=(Length b) { return *this = *this + b; }
  constexpr Length& operator-=(Length b) { return *this = *this - b; }

private:
  Rep count_ = 0;
};

template <class Unit>
class Position {
public:
  using Rep = typename Unit::PositionRep;
  constexpr Position() = default;
  constexpr explicit Position(Rep at) : at_(at) {}
  constexpr Rep value() const { return at_; }

  friend constexpr auto operator<=>(Position, Position) = default;
  // The result must lie within the position's range, as the plain integers had to.
  friend constexpr Position operator+(Position p, Length<Unit> d) {
    return Position(static_cast<Rep>(p.at_ + d.value()));
  }
  friend constexpr Position operator+(Length<Unit> d, Position p) { return p + d; }
  friend constexpr Position operator-(Position p, Length<Unit> d) {
    return Position(static_cast<Rep>(p.at_ - d.value()));
  }
  friend constexpr Length<Unit> operator-(Position a, Position b) {
    using L = typename Length<Unit>::Rep;
    return Length<Unit>(static_cast<L>(a.at_) - static_cast<L>(b.at_));
  }
  constexpr Position& operator+=(Length<Unit> d) { return *this = *this + d; }
  constexpr Position& operator-=(Length<Unit> d) { return *this = *this - d; }

private:
  Rep at_ = 0;
};

// Ticks: a song position is a 32-bit tick as the song stores it; a length between two of them
// is 64-bit so that it never overflows.
struct TickUnit {
  using PositionRep = int32_t;
  using LengthRep = int64_t;
};
using TickPosition = Position<TickUnit>;
using TickLength = Length<TickUnit>;

// Audio frames counted from the first frame a renderer made.
struct FrameUnit {
  using PositionRep = int64_t;
  using LengthRep = int64_t;
};
using FrameIndex = Position<FrameUnit>;
using FrameCount = Length<FrameUnit>;

// Clock times and delays. std::chrono keeps them apart and converts without loss only
// (milliseconds become microseconds on their own; the other way needs a duration_cast).
using Microseconds = std::chrono::microseconds;
using Milliseconds = std::chrono::milliseconds;
