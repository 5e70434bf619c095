/*
 * Offers a clip in two encodings and reads back whichever is present, the program's own form
 * before MIDI. Decoder results become a ClipboardReading, and only a clip that was read is
 * rescaled to the caller's resolution.
 */
#include "shell/system_clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <vector>

#include "files/clipboard_bytes.h"
#include "files/clipboard_smf.h"

namespace {
// What other programs name a MIDI file on the clipboard besides the registered type.
const char* const kMidiTypes[] = {kMidiMimeType, "audio/x-midi"};

QByteArray Bytes(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The pointer lives only as long as the byte array, so callers keep the array in a local while
// decoding.
const uint8_t* Data(const QByteArray& bytes) { return reinterpret_cast<const uint8_t*>(bytes.constData()); }
}  // namespace

void PutOnSystemClipboard(const ClipboardContent& clip) {
  auto* mime = new QMimeData();
  std::vector<uint8_t> bytes;
  EncodeClipboard(clip, bytes);
  mime->setData(QString::fromLatin1(kClipboardMimeType), Bytes(bytes));
  // The vector can be reused because Bytes made a deep copy. If the MIDI encoding fails, the own
  // form is still offered.
  if (EncodeClipboardSmf(clip, bytes)) mime->setData(QString::fromLatin1(kMidiMimeType), Bytes(bytes));
  // The clipboard takes ownership of mime, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
}

ClipboardReading TakeFromSystemClipboard(ClipboardContent& out, int ticksPerQuarter) {
  out.Clear();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (mime == nullptr) return ClipboardReading::kNothing;
  const QString own = QString::fromLatin1(kClipboardMimeType);
  // Stays -1 when no known type is present, which gives kNothing, while a decoder's 0 gives
  // kRefused.
  int read = -1;
  if (mime->hasFormat(own)) {
    const QByteArray bytes = mime->data(own);
    // A damaged own form is refused without trying the MIDI types.
    read = DecodeClipboard(Data(bytes), static_cast<size_t>(bytes.size()), out);
  } else {
    for (const char* type : kMidiTypes) {
      if (!mime->hasFormat(QString::fromLatin1(type))) continue;
      const QByteArray bytes = mime->data(QString::fromLatin1(type));
      read = DecodeClipboardSmf(Data(bytes), static_cast<size_t>(bytes.size()), out);
      break;
    }
  }
  if (read < 0) return ClipboardReading::kNothing;
  if (read == 0) return ClipboardReading::kRefused;
  out.Rescale(ticksPerQuarter);
  return ClipboardReading::kTaken;
}

bool SystemClipboardHoldsMusic() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (mime == nullptr) return false;
  if (mime->hasFormat(QString::fromLatin1(kClipboardMimeType))) return true;
  for (const char* type : kMidiTypes) {
    if (mime->hasFormat(QString::fromLatin1(type))) return true;
  }
  return false;
}
