#pragma once
// Platform services for tests: answers are queued in advance and everything asked is recorded,
// so a test scripts the user's clicks and then checks what was shown. Installs itself on
// construction and puts the desktop services back when destroyed.
#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "ui/platform_services.h"

class ScriptedPlatformServices final : public PlatformServices {
public:
  struct Message {
    QString text;
    QString caption;
    MessageButtons buttons;
    MessageIcon icon;
  };

  ScriptedPlatformServices() { SetPlatformServices(this); }
  ~ScriptedPlatformServices() override { SetPlatformServices(nullptr); }
  ScriptedPlatformServices(const ScriptedPlatformServices&) = delete;
  ScriptedPlatformServices& operator=(const ScriptedPlatformServices&) = delete;

  // Queue the answers of the next questions (Yes/No/Cancel boxes), file dialogs and modal
  // dialogs, in order. OK boxes need no answer.
  void AnswerMessage(MessageAnswer answer) { messageAnswers.push_back(answer); }
  // An empty path answers "cancelled".
  void AnswerFile(const QString& path) { fileAnswers.push_back(path); }
  // The handler may set the dialog's controls; its result is what RunModal returns.
  void AnswerModal(std::function<int(QDialog&)> handler) { modalAnswers.push_back(std::move(handler)); }

  void ShowNotice(QWidget*, const QString& text, const QString&) override { notices.push_back(text); }
  void CloseNotices(const QString& text) override { noticesClosed.push_back(text); }

  MessageAnswer ShowMessage(QWidget*, const QString& text, const QString& caption,
                            MessageButtons buttons, MessageIcon icon) override {
    messages.push_back({text, caption, buttons, icon});
    // A box with one button has one answer: it takes nothing from the queue.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (messageAnswers.empty()) {
      ++unexpected;
      return MessageAnswer::Cancel;
    }
    const MessageAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
  }

  QString ChooseFile(QWidget*, const FileDialogRequest& request) override {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) {
      ++unexpected;
      return QString();
    }
    const QString path = fileAnswers.front();
    fileAnswers.pop_front();
    return path;
  }

  void Beep() override { ++beeps; }

  int RunModal(QDialog& dialog) override {
    modalDialogs.push_back(dialog.objectName());
    if (modalAnswers.empty()) {
      ++unexpected;
      return 0;
    }
    auto handler = std::move(modalAnswers.front());
    modalAnswers.pop_front();
    return handler(dialog);
  }

  // True when every queued answer was consumed.
  bool AllAnswersUsed() const {
    return messageAnswers.empty() && fileAnswers.empty() && modalAnswers.empty();
  }

  std::vector<Message> messages;                // every message box shown, in order
  std::vector<QString> notices;                 // every notice shown (ShowNotice), in order
  std::vector<QString> noticesClosed;           // the text of each CloseNotices, in order
  std::vector<FileDialogRequest> fileRequests;  // every file dialog opened, in order
  std::vector<QString> modalDialogs;            // objectName of every modal dialog run
  int beeps = 0;
  int unexpected = 0;  // requests that found no queued answer (answered Cancel, empty path, 0)

private:
  std::deque<MessageAnswer> messageAnswers;
  std::deque<QString> fileAnswers;
  std::deque<std::function<int(QDialog&)>> modalAnswers;
};
