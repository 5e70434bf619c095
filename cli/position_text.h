#pragma once

class CSong;

// A position as the command block shows it ("0003.02.120": bar, beat, tick, from 1, 1, 0) or a
// plain tick number. -1 when it cannot be read.
int ParsePosition(const CSong& song, const char* text);
