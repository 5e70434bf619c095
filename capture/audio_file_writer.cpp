#include "capture/audio_file_writer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Ogg pages checksum with CRC-32, polynomial 0x04C11DB7, not reflected, starting from 0.
uint32_t OggChecksum(const std::vector<uint8_t>& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) != 0u ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (uint8_t byte : bytes) crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  return crc;
}

// Least significant byte first whatever the host's order: 0x51524C31 is stored as 31 4C 52 51.
void PutLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// 1.0 gives 32767 and -1.0 gives -32767; -32768 is reached only from below -1.0. The clamp comes
// before the cast because converting an out-of-range float to int16_t is undefined.
int16_t ToShort(float sample) {
  const float scaled = std::nearbyint(sample * 32767.0f);
  return static_cast<int16_t>(scaled > 32767.0f ? 32767.0f : scaled < -32768.0f ? -32768.0f : scaled);
}

// The folder part of a path ("." when it has none) and its last name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes "<folder>/.<name>.XXXXXX.part" exclusively (mkostemps: O_CREAT|O_EXCL, so neither a file
// nor a link of that name is ever opened), with the permissions a new file gets. -1 with errno.
int MakeTemporary(const std::string& target, std::string& made) {
  std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX.part";
  const int fd = mkostemps(pattern.data(), 5, O_CLOEXEC);
  if (fd < 0) return -1;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  made = pattern;
  return fd;
}

}  // namespace

AudioFileType AudioFileTypeOfPath(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: "v1.2/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return AudioFileType::kUnknown;
  const char* extension = path.c_str() + dot;
  if (strcasecmp(extension, ".wav") == 0) return AudioFileType::kWave;
  if (strcasecmp(extension, ".flac") == 0) return AudioFileType::kFlac;
  if (strcasecmp(extension, ".ogg") == 0) return AudioFileType::kOgg;
  return AudioFileType::kUnknown;
}

AudioFileWriter::~AudioFileWriter() { Discard(); }

bool AudioFileWriter::Create(const std::string& target, AudioFileType wantedType, int sampleRate,
                             AudioSampleFormat wantedFormat, int64_t expectedFrames) {
  Discard();
  path = target;
  type = wantedType;
  format = wantedFormat;
  frames = 0;
  failed = false;
  rf64 = false;
  failure = FileFailure::None;
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  bytesPerFrame = format == AudioSampleFormat::kFloat32 ? 8 : 4;
  switch (type) {
    case AudioFileType::kWave:
      rf64 = expectedFrames > 0 && static_cast<uint64_t>(expectedFrames) * bytesPerFrame > waveDataLimit;
      info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) |
                    (format == AudioSampleFormat::kFloat32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
      break;
    case AudioFileType::kFlac:
      if (format != AudioSampleFormat::kPcm16) return false;
      info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
      break;
    case AudioFileType::kOgg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case AudioFileType::kUnknown: return false;
  }
  if (sf_format_check(&info) == 0) return false;
  // A folder, a pipe or a device of the target's name is not replaced (the rename would fail on
  // a folder, and a pipe was never meant to become a file).
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    failure = FileFailure::NotRegularFile;
    return false;
  }
  // A WAVE's size is known beforehand: one that cannot fit is refused before a byte is written,
  // rather than filling the disk first.
  struct statvfs space {};
  if (type == AudioFileType::kWave && expectedFrames > 0 && statvfs(FolderOf(path).c_str(), &space) == 0 &&
      static_cast<uint64_t>(expectedFrames) * bytesPerFrame > static_cast<uint64_t>(space.f_bavail) * space.f_frsize) {
    failure = FileFailure::DiskFull;
    return false;
  }
  const int fd = MakeTemporary(path, temporary);
  if (fd < 0) {
    // The temporary is made in the target's folder: a missing name is a missing folder.
    failure = errno == ENOENT ? FileFailure::FolderMissing : WriteFailureFromErrno(errno);
    temporary.clear();
    return false;
  }
  errno = 0;
  file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file) {
    failure = WriteFailureFromErrno(errno ? errno : EIO);
    close(fd);
    unlink(temporary.c_str());
    temporary.clear();
    return false;
  }
  // The PEAK chunk of a float WAVE carries the time of writing, which would make two renders
  // of one song differ.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if (type == AudioFileType::kOgg) {
    double quality = 0.6;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  return true;
}

bool AudioFileWriter::Append(const float* left, const float* right, int count) {
  if (!file) return false;
  if (failed || count <= 0) return !failed;
  if (type == AudioFileType::kWave && !rf64 &&
      static_cast<uint64_t>(frames + count) * static_cast<uint64_t>(bytesPerFrame) > waveDataLimit) {
    // Its 32-bit sizes would wrap: the file would read as a fraction of itself.
    failed = true;
    failure = FileFailure::FileTooLarge;
    return false;
  }
  errno = 0;
  sf_count_t written = 0;
  if (type == AudioFileType::kOgg || format == AudioSampleFormat::kFloat32) {
    const auto frames = static_cast<size_t>(count);
    floats.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      floats[2 * i] = left[i];
      floats[2 * i + 1] = right[i];
    }
    written = sf_writef_float(file, floats.data(), count);
  } else {
    // Converted here, so a WAVE and a FLAC of one render hold the very same samples.
    const auto frames = static_cast<size_t>(count);
    shorts.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      shorts[2 * i] = ToShort(left[i]);
      shorts[2 * i + 1] = ToShort(right[i]);
    }
    written = sf_writef_short(file, shorts.data(), count);
  }
  if (written != count) {
    failed = true;
    failure = WriteFailureFromErrno(errno ? errno : EIO);
  } else {
    frames += count;
  }
  return !failed;
}

bool AudioFileWriter::Finish() {
  if (!file) return false;
  bool ok = !failed;
  errno = 0;
  if (sf_close(file) != 0 && ok) {
    ok = false;
    failure = WriteFailureFromErrno(errno ? errno : EIO);
  }
  file = nullptr;
  // libsndfile numbers each Ogg stream at random; a fixed number keeps renders identical.
  if (ok && type == AudioFileType::kOgg && !SetOggStreamSerial(temporary, 0x51524C31u)) {
    ok = false;
    failure = WriteFailureFromErrno(errno ? errno : EIO);
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    failure = WriteFailureFromErrno(errno);
  }
  if (!ok) unlink(temporary.c_str());
  temporary.clear();
  return ok;
}

void AudioFileWriter::Discard() {
  if (!file) return;
  sf_close(file);
  file = nullptr;
  unlink(temporary.c_str());
  temporary.clear();
}

bool SetOggStreamSerial(const std::string& path, uint32_t serial) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return false;
  bool ok = true;
  long at = 0;
  std::vector<uint8_t> page;
  for (;;) {
    uint8_t header[27];
    const size_t got = std::fread(header, 1, sizeof header, f);
    if (got == 0) break;
    if (got != sizeof header || header[0] != 'O' || header[1] != 'g' || header[2] != 'g' || header[3] != 'S') {
      ok = false;
      break;
    }
    uint8_t segments[255];
    const size_t segmentCount = header[26];
    if (std::fread(segments, 1, segmentCount, f) != segmentCount) {
      ok = false;
      break;
    }
    size_t bodyBytes = 0;
    for (size_t i = 0; i < segmentCount; ++i) bodyBytes += segments[i];
    page.assign(header, header + sizeof header);
    page.insert(page.end(), segments, segments + segmentCount);
    const size_t bodyAt = page.size();
    page.resize(bodyAt + bodyBytes);
    if (std::fread(page.data() + bodyAt, 1, bodyBytes, f) != bodyBytes) {
      ok = false;
      break;
    }
    PutLe32(page.data() + 14, serial);
    PutLe32(page.data() + 22, 0);
    PutLe32(page.data() + 22, OggChecksum(page));
    // Only the first 27 bytes changed.
    if (std::fseek(f, at, SEEK_SET) != 0 || std::fwrite(page.data(), 1, 27, f) != 27) {
      ok = false;
      break;
    }
    at += static_cast<long>(page.size());
    if (std::fseek(f, at, SEEK_SET) != 0) {
      ok = false;
      break;
    }
  }
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}
