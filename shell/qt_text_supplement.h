#pragma once
// French for the few texts of Qt's own dialogs that Qt's French catalogue lacks (the file
// dialog's type column says "Folder" otherwise). Install it before that catalogue, so the
// catalogue is asked first and this answers only what it leaves out.

#include <QTranslator>

class QtTextSupplement final : public QTranslator {
public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }
};
