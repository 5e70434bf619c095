#pragma once

// What a press in an editor hit: nothing, the right-end handle that changes the length, or the
// body that moves. Plain C++: the editors' geometry answers it without a window.
enum : int { kHitNothing = 0, kHitRightEnd = 1, kHitBody = 2 };
