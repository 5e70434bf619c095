#include "ui/text_encoding.h"

#include <cstring>

namespace {

// 0x80..0x9F of the code page; the five unassigned bytes map to the C1 controls of the same
// value so that every byte survives a round trip. The rest of the page is Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char ToByte(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

QString FromWindows1252(const char* bytes, int length) {
  if (!bytes) return QString();
  const int count = length >= 0 ? static_cast<int>(strnlen(bytes, static_cast<size_t>(length)))
                                : static_cast<int>(std::strlen(bytes));
  QString text(count, Qt::Uninitialized);
  for (int i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t(byte));
  }
  return text;
}

QByteArray ToWindows1252(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    // A character outside the basic plane is one '?', not two.
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    bytes.append(ToByte(unit));
  }
  return bytes;
}

void ToWindows1252(const QString& text, char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  const QByteArray bytes = ToWindows1252(text);
  const int count = std::min<int>(static_cast<int>(bytes.size()), capacity - 1);
  std::memcpy(buffer, bytes.constData(), static_cast<size_t>(count));
  buffer[count] = '\0';
}
