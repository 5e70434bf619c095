/*
 * Formats a refusal once, cut to 2047 bytes if longer, then sends that same text to stderr and to
 * the log file.
 */
#include "cli/refusal.h"

#include <cstdarg>
#include <cstdio>

#include "engine/log.h"

void Refuse(const char* speaker, const char* format, ...) {
  char text[2048];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "%s : %s\n", speaker, text);
  if (qlog::FilePath().empty()) qlog::Open(false);
  qlog::WriteToFileOnly(qlog::Level::Error, speaker, text);
}
