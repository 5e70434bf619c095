/*
 * Finds and rewrites single values in initialisation-file text, and turns raw bytes into checked
 * hexadecimal values and back. Reading and writing share one path: the text is split into lines
 * held as offsets, one scan locates the section and key, and the offsets then serve either to cut
 * the value out or to splice a new entry in. Because the edit copies the text around the splice,
 * untouched lines keep their exact bytes. No state outlives a call.
 */
#include "files/profile_text.h"

#include <cstring>
#include <vector>

namespace {

// '\r' counts as a blank, so lines ending in "\r\n" compare and trim like those ending in "\n".
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Folds only A to Z, independent of the locale; bytes outside ASCII must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// One line of the file: where it starts, how long it is without its line break.
struct Line {
  size_t start;
  size_t length;  // without '\n'
  size_t next;    // start of the following line
};

// The offsets index into text, so they serve only with that same text. "a\nb" gives {0,1,2} and
// {2,1,3}; a final '\n' adds no empty line after it.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back({start, text.size() - start, text.size()});
      break;
    }
    lines.push_back({start, end - start, end + 1});
    start = end + 1;
  }
  return lines;
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  // Whatever follows the first ']' is ignored: "[ A ] x" names section "A".
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line (not a comment), or nothing.
std::optional<std::string_view> KeyName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() == ';') return std::nullopt;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, equals));
}

// Where the key and the end of the section were found.
struct Place {
  std::optional<size_t> sectionLine;  // index of the first "[section]" line
  std::optional<size_t> keyLine;      // index of the key's line within that section
  size_t sectionEnd = 0;              // index one past the section's last non-blank line
};

// One pass that goes on after the key is found, since sectionEnd needs the rest of the section.
Place Find(const std::vector<Line>& lines, std::string_view text, std::string_view section, std::string_view key) {
  Place place;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = text.substr(lines[i].start, lines[i].length);
    if (const auto name = SectionName(line)) {
      // Any further header stops the scan, even one with the same name, so repeated sections are
      // never merged.
      if (place.sectionLine) break;  // the next section ends ours
      if (SameName(*name, section)) {
        place.sectionLine = i;
        place.sectionEnd = i + 1;
      }
      continue;
    }
    if (!place.sectionLine) continue;
    // Comment lines count as non-blank here. With "[A]", "x=1", "" and "[B]", sectionEnd is 2, so
    // a new key goes before the empty line that separates the sections.
    if (!Trim(line).empty()) place.sectionEnd = i + 1;
    if (const auto name = KeyName(line); name && SameName(*name, key) && !place.keyLine) {
      place.keyLine = i;
    }
  }
  return place;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> GetProfileValue(std::string_view text, std::string_view section, std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const Place place = Find(lines, text, section, key);
  if (!place.keyLine) return std::nullopt;
  const std::string_view line = text.substr(lines[*place.keyLine].start, lines[*place.keyLine].length);
  // Cuts at the first '=', as KeyName does, so "a=b=c" yields "b=c".
  return std::string(Trim(line.substr(line.find('=') + 1)));
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  const Place place = Find(lines, text, section, key);
  const std::string entry = std::string(key) + "=" + std::string(value);
  // New lines end like the file's lines do.
  const std::string_view newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string result;
  if (place.keyLine) {
    const Line& line = lines[*place.keyLine];
    const std::string_view old = text.substr(line.start, line.length);
    result.append(text.substr(0, line.start));
    result.append(entry);
    // Resumes right after the old entry's last non-blank character, which keeps trailing blanks
    // and the line break. For "  K=1\r\n" the offset is 3 + 2 = 5, the '\r'. The indentation is
    // dropped, as the entry was appended at the line's start. A key line is never blank, so the
    // search always finds a character.
    result.append(text.substr(line.start + Trim(old).size() + old.find_first_not_of(kBlanks)));
    return result;
  }
  if (place.sectionLine) {
    // After the section's last non-blank line, which may lack its line break at the file's end.
    const Line& last = lines[place.sectionEnd - 1];
    result.append(text.substr(0, last.next));
    // These are equal only for a last line without '\n'; without the added break the entry would
    // join that line.
    if (last.next == last.start + last.length) result.append(newline);
    result.append(entry).append(newline);
    result.append(text.substr(last.next));
    return result;
  }
  result.assign(text);
  // Keeps the header on a line of its own; empty text gets no leading break.
  if (!result.empty() && result.back() != '\n') result.append(newline);
  result.append("[").append(section).append("]").append(newline).append(entry).append(newline);
  return result;
}

// The checksum covers the byte values, not their digits: 12 FF sums to 0x111, keeps 0x11 and gives
// "12FF11".
std::string EncodeProfileStruct(const void* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::string value;
  value.reserve(2 * size + 2);
  unsigned checksum = 0;
  for (size_t i = 0; i < size; ++i) {
    value.push_back(kDigits[data[i] >> 4]);
    value.push_back(kDigits[data[i] & 15]);
    checksum += data[i];
  }
  value.push_back(kDigits[(checksum >> 4) & 15]);
  value.push_back(kDigits[checksum & 15]);
  return value;
}

bool DecodeProfileStruct(std::string_view value, void* out, size_t size) {
  if (!out || value.size() != 2 * size + 2) return false;
  // The extra byte receives the checksum. Decoding into this buffer first is what keeps out
  // unchanged on a bad digit or sum.
  std::vector<unsigned char> bytes(size + 1);
  for (size_t i = 0; i <= size; ++i) {
    const int high = HexDigit(value[2 * i]);
    const int low = HexDigit(value[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  unsigned checksum = 0;
  for (size_t i = 0; i < size; ++i) checksum += bytes[i];
  if ((checksum & 255) != bytes[size]) return false;
  std::memcpy(out, bytes.data(), size);
  return true;
}
