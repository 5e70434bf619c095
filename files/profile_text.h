#pragma once
// The initialisation-file form of the settings record, without any file access (plain C++, so
// a fuzzer can drive the reader alone): "[Section]" lines and "Key=Value" lines, names compared
// without regard to letter case, a structure stored as two upper-case hexadecimal digits per
// byte followed by two digits of checksum (the sum of the bytes modulo 256).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value of key in section, blanks around it removed; nothing when either is missing.
// The first occurrence counts when a section or key is repeated.
std::optional<std::string> GetProfileValue(std::string_view text, std::string_view section, std::string_view key);

// text with key of section set to value: the first such key is replaced in place, else the
// key is added at the end of the section's first occurrence, else the section is appended.
// Every other line is kept as it was.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// size bytes as 2 * size + 2 hexadecimal digits (checksum last).
std::string EncodeProfileStruct(const void* bytes, size_t size);

// Fills out with size bytes when value holds exactly 2 * size + 2 hexadecimal digits whose
// checksum matches; otherwise leaves out untouched. True when filled, false otherwise.
bool DecodeProfileStruct(std::string_view value, void* out, size_t size);
