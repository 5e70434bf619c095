#pragma once
// The names of Standard MIDI Files: ".mid", ".midi", ".kar" (karaoke) and ".rmi" (RIFF
// wrapped), in any case.
#include <strings.h>
#include <cstring>
#include <initializer_list>

inline bool EndsWithIgnoringCase(const char* path, const char* ending) {
  const size_t length = path ? std::strlen(path) : 0;
  const size_t endingLength = std::strlen(ending);
  return length > endingLength && strcasecmp(path + length - endingLength, ending) == 0;
}

// True when path names a Standard MIDI File by its extension.
inline bool IsMidiFileName(const char* path) {
  for (const char* ending : {".mid", ".midi", ".kar", ".rmi"}) {
    if (EndsWithIgnoringCase(path, ending)) return true;
  }
  return false;
}
