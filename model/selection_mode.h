#pragma once

// How a press selects what it hit: alone, or added to what is already selected (Shift).
enum class SelectionMode { Replace, Add };
