/*
 * Holds one process-wide set of view options and moves options to and from the settings file.
 * Loading changes just the object passed in, so FollowsPlayback() sees the file's value only if
 * that object is TheViewOptions().
 */
#include "ui/view_options.h"

#include <QFile>
#include <string_view>
#include <vector>

#include "files/file_bytes.h"
#include "files/profile_text.h"

namespace {
constexpr char kViewSection[] = "View";
constexpr char kFollowPlaybackKey[] = "FollowPlayback";
}  // namespace

ViewOptions& TheViewOptions() {
  static ViewOptions options;
  return options;
}

bool FollowsPlayback() { return TheViewOptions().followPlayback != 0; }

int LoadViewOptions(ViewOptions& options, const QString& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(QFile::encodeName(path).constData(), bytes, nullptr, kLargestSettingsFile)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto follow = GetProfileValue(text, kViewSection, kFollowPlaybackKey);
  // A missing or empty key leaves options untouched and counts as not read.
  if (!follow || follow->empty()) return 0;
  // Anything but 0 keeps the page turning, as the unchecked state is the one asked for.
  options.followPlayback = *follow == "0" ? 0 : 1;
  return 1;
}

int SaveViewOptions(const ViewOptions& options, const QString& path) {
  // Written as 1 for any nonzero value.
  return UpdateProfileFile(path, {{kViewSection, kFollowPlaybackKey, options.followPlayback ? "1" : "0"}});
}
