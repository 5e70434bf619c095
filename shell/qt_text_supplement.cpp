/*
 * Answers a fixed table of French texts by exact match of Qt's context and source text.
 */
#include "shell/qt_text_supplement.h"

#include <cstring>

namespace {

struct Text {
  const char* context;
  const char* source;
  const char* french;
};

const Text kTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "Dossier"},
    {"QAbstractFileIconProvider", "Drive", "Lecteur"},
};

}  // namespace

QString QtTextSupplement::translate(const char* context, const char* sourceText, const char*, int) const {
  if (!context || !sourceText) return QString();
  for (const Text& text : kTexts) {
    if (std::strcmp(context, text.context) == 0 && std::strcmp(sourceText, text.source) == 0) {
      return QString::fromUtf8(text.french);
    }
  }
  // A null string tells Qt that this translator has nothing, so it goes on to the other installed
  // ones.
  return QString();
}
