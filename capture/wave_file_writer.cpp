/*
 * Streams samples into a temporary file behind a placeholder header, then seeks back to rewrite
 * that header once the size is known. The open handle marks a recording in progress: without it
 * Append and Finish return 0 and Discard does nothing. A failed write stays recorded until the
 * next Create, and makes Finish delete the temporary file instead of renaming it.
 */
#include "capture/wave_file_writer.h"

#include <cstdio>

namespace {
// The RIFF size field holds the data size plus 36 in 32 bits.
constexpr uint32_t kMaximumDataBytes = 0xFFFFFFFFu - 36u;
}  // namespace

WaveFileWriter::~WaveFileWriter() { Discard(); }

int WaveFileWriter::Create(const std::string& target, const WaveFormat& wanted) {
  Discard();
  path = target;
  format = wanted;
  total = 0;
  failed = 0;
  file = std::fopen(TemporaryPath(path).c_str(), "wb");
  if (!file) return 0;
  const auto header = EncodeWaveHeader(format, 0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    Discard();
    return 0;
  }
  return 1;
}

int WaveFileWriter::Append(const uint8_t* data, uint32_t bytes) {
  if (!file) return 0;
  // total never exceeds the maximum, so this subtraction cannot wrap, whereas total + bytes could
  // overflow 32 bits.
  if (bytes > kMaximumDataBytes - total) bytes = kMaximumDataBytes - total;
  if (bytes > 0) {
    if (std::fwrite(data, 1, bytes, file) != bytes) failed = 1;
    else total += bytes;
  }
  return failed ? 0 : 1;
}

int WaveFileWriter::Finish() {
  if (!file) return 0;
  const auto header = EncodeWaveHeader(format, total);
  int ok = !failed;
  if (ok) ok = std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // Closing flushes buffered bytes, so a full disk may show only here. The close stands first in
  // the expression to run even when ok is already 0.
  ok = (std::fclose(file) == 0) && ok;
  file = nullptr;
  const std::string temporary = TemporaryPath(path);
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok ? 1 : 0;
}

void WaveFileWriter::Discard() {
  if (!file) return;
  std::fclose(file);
  file = nullptr;
  std::remove(TemporaryPath(path).c_str());
}
