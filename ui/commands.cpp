#include "ui/commands.h"

#include <QCoreApplication>
#include <QWidget>

namespace {
std::function<void(int)>& FrameHandler() {
  static std::function<void(int)> handler;
  return handler;
}
}  // namespace

void SendFrameCommand(int commandId) {
  // A copy, so a command that ends the frame cannot destroy the function while it runs.
  const auto handler = FrameHandler();
  if (handler) handler(commandId);
}

void SetFrameCommandHandler(std::function<void(int)> handler) { FrameHandler() = std::move(handler); }

void SendRefresh(QWidget* target) {
  if (!target) return;
  QEvent refresh(kRefreshEvent);
  QCoreApplication::sendEvent(target, &refresh);
}
