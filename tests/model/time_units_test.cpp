/*
 * Pins the arithmetic of the tick, frame and time types as that of points and distances: a length
 * moves a position, and two positions lie a length apart. The static_asserts are settled when this
 * file is built, so a wrong conversion or operator stops the build before a test can run. The two
 * tests then check the values at run time, including distances wider than 32 bits.
 */
#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "model/time_units.h"

namespace {

// A requires expression asks whether the operator compiles for the two types. An absent overload
// makes the concept false instead of breaking the build, which is how the asserts below can demand
// that an operation does not exist.
template <class A, class B>
concept Addable = requires(A a, B b) { a + b; };
template <class A, class B>
concept Subtractable = requires(A a, B b) { a - b; };
template <class A, class B>
concept Multipliable = requires(A a, B b) { a * b; };
template <class A, class B>
concept Comparable = requires(A a, B b) { a < b; };

// A unit mix-up is a build failure, not a wrong number.
static_assert(!std::is_convertible_v<int32_t, TickPosition>);
static_assert(!std::is_convertible_v<TickPosition, int32_t>);
static_assert(!std::is_convertible_v<int64_t, TickLength>);
static_assert(!std::is_convertible_v<int64_t, FrameIndex>);
static_assert(!std::is_convertible_v<TickPosition, TickLength>);
static_assert(!std::is_convertible_v<TickLength, TickPosition>);
static_assert(!std::is_convertible_v<FrameIndex, TickPosition>);
static_assert(!std::is_convertible_v<int64_t, Microseconds>);
static_assert(!std::is_convertible_v<Microseconds, Milliseconds>);  // would drop the microseconds
static_assert(std::is_convertible_v<Milliseconds, Microseconds>);   // exact, so allowed

static_assert(!Addable<TickPosition, TickPosition>);
static_assert(!Addable<TickPosition, int>);
static_assert(!Addable<TickPosition, FrameCount>);
static_assert(!Addable<FrameIndex, TickLength>);
static_assert(!Addable<FrameIndex, FrameIndex>);
static_assert(!Subtractable<TickPosition, FrameIndex>);
// Operand order counts here: a position minus a length is a position, but a length minus a
// position means nothing.
static_assert(!Subtractable<TickLength, TickPosition>);
static_assert(!Multipliable<TickPosition, int>);
static_assert(!Comparable<TickPosition, TickLength>);
static_assert(!Comparable<TickPosition, FrameIndex>);
static_assert(!Comparable<TickPosition, int>);

static_assert(std::same_as<decltype(TickPosition{} + TickLength{}), TickPosition>);
static_assert(std::same_as<decltype(TickLength{} + TickPosition{}), TickPosition>);
static_assert(std::same_as<decltype(TickPosition{} - TickLength{}), TickPosition>);
static_assert(std::same_as<decltype(TickPosition{} - TickPosition{}), TickLength>);
static_assert(std::same_as<decltype(FrameIndex{} - FrameIndex{}), FrameCount>);
static_assert(std::same_as<decltype(TickLength{} * 3), TickLength>);

}  // namespace

TEST(TimeUnits, PositionsMoveByLengthsAndAreLengthsApart) {
  const TickPosition bar2{1920};
  const TickLength beat{480};
  EXPECT_EQ((bar2 + beat).value(), 2400);
  EXPECT_EQ((beat + bar2).value(), 2400);
  EXPECT_EQ((bar2 - beat).value(), 1440);
  EXPECT_EQ((bar2 - TickPosition{2400}).value(), -480);
  EXPECT_EQ((beat * 4 - beat).value(), 1440);
  EXPECT_EQ((-beat).value(), -480);

  TickPosition at{0};
  at += beat;
  at += beat;
  // 0 + 480 + 480 - 60 leaves 900.
  at -= TickLength{60};
  EXPECT_EQ(at, TickPosition{900});
  EXPECT_LT(at, bar2);
  EXPECT_GT(beat, TickLength{479});

  FrameIndex frame{44100};
  frame += FrameCount{1024};
  EXPECT_EQ(frame.value(), 45124);
  EXPECT_EQ((frame - FrameIndex{100}).value(), 45024);
}

TEST(TimeUnits, TickDistancesDoNotOverflowThe32BitPositions) {
  // 2147483647 - (-1) is 2147483648, one more than an int32_t holds, so the subtraction has to
  // widen before it subtracts.
  const TickLength span = TickPosition{INT32_MAX} - TickPosition{-1};
  EXPECT_EQ(span.value(), static_cast<int64_t>(INT32_MAX) + 1);
  EXPECT_EQ((TickPosition{-1} + TickLength{INT32_MAX}).value(), INT32_MAX - 1);
}
