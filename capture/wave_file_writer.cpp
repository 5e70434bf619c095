/*
 * Samples go behind a header whose sizes start at 0; at the end that header is rewritten and the
 * file takes its final name. Create comes first, since Append and Finish give up at once on a null
 * handle. Finish and Discard both reset the handle, so destroying the writer after Finish leaves
 * the result in place.
 */
#include "capture/wave_file_writer.h"

#include <cstdio>

namespace {
// The RIFF size field holds the data size plus 36 in 32 bits.
constexpr uint32_t kMaximumDataBytes = 0xFFFFFFFFu - 36u;
}  // namespace

WaveFileWriter::~WaveFileWriter() { Discard(); }

bool WaveFileWriter::Create(const std::string& target, const WaveFormat& wanted) {
  Discard();
  path = target;
  format = wanted;
  total = 0;
  failed = false;
  file = std::fopen(TemporaryPath(path).c_str(), "wb");
  if (!file) return false;
  const auto header = EncodeWaveHeader(format, 0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    Discard();
    return false;
  }
  return true;
}

bool WaveFileWriter::Append(const uint8_t* data, uint32_t bytes) {
  if (!file) return false;
  // total never passes the limit, so the subtraction cannot wrap. With 10 bytes left, a call with
  // 100 writes 10 and still returns 1.
  if (bytes > kMaximumDataBytes - total) bytes = kMaximumDataBytes - total;
  if (bytes > 0) {
    if (std::fwrite(data, 1, bytes, file) != bytes) failed = true;
    else total += bytes;
  }
  return !failed;
}

bool WaveFileWriter::Finish() {
  if (!file) return false;
  const auto header = EncodeWaveHeader(format, total);
  bool ok = !failed;
  if (ok)
    ok = std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // The close stands first so that it runs even after a failure.
  ok = (std::fclose(file) == 0) && ok;
  file = nullptr;
  const std::string temporary = TemporaryPath(path);
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

void WaveFileWriter::Discard() {
  if (!file) return;
  std::fclose(file);
  file = nullptr;
  std::remove(TemporaryPath(path).c_str());
}
