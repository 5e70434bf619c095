#pragma once
// The one boundary between the model's Windows-1252 bytes and Qt's Unicode strings.
#include <QByteArray>
#include <QString>
#include <string>

// Bytes up to the first zero byte (or length bytes when length >= 0) as Unicode text.
QString FromWindows1252(const char* bytes, int length = -1);
inline QString FromWindows1252(const std::string& bytes) {
  return FromWindows1252(bytes.data(), static_cast<int>(bytes.size()));
}
// Unicode text as Windows-1252 bytes; characters the code page lacks become '?'.
QByteArray ToWindows1252(const QString& text);
// Same, into a fixed buffer of capacity bytes (terminating zero included, text truncated to fit).
void ToWindows1252(const QString& text, char* buffer, int capacity);
