#include "gui/shell/QtUserMessages.h"

#include <QApplication>
#include <QMessageBox>

#include "gui/shell/CoreText.h"

namespace {

QMessageBox::Icon KindIcon(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Error:
      return QMessageBox::Critical;
    case TMsgKind::Warning:
      return QMessageBox::Warning;
    case TMsgKind::Information:
      return QMessageBox::Information;
    case TMsgKind::Confirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QString KindTitle(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Error:
      return QStringLiteral("Error");
    case TMsgKind::Warning:
      return QStringLiteral("Warning");
    case TMsgKind::Information:
      return QStringLiteral("Information");
    case TMsgKind::Confirmation:
      return QStringLiteral("Confirm");
  }
  return {};
}

QMessageBox::StandardButtons ButtonSet(TMsgButtons buttons) {
  switch (buttons) {
    case TMsgButtons::OK:
      return QMessageBox::Ok;
    case TMsgButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case TMsgButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TMsgButtons::YesCancel:
      return QMessageBox::Yes | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// The answer when the box is closed without a button (Escape, the close box):
// never Yes, since only Yes goes on.
TMsgAnswer ClosedAnswer(TMsgButtons buttons) {
  switch (buttons) {
    case TMsgButtons::OK:
      return TMsgAnswer::OK;
    case TMsgButtons::YesNo:
      return TMsgAnswer::No;
    case TMsgButtons::YesNoCancel:
    case TMsgButtons::YesCancel:
      return TMsgAnswer::Cancel;
  }
  return TMsgAnswer::Cancel;
}

}  // namespace

TMsgAnswer TQtUserMessages::Show(TMsgKind kind, TMsgButtons buttons, const std::string& strText) {
  return ShowBox(kind, buttons, strText, false);
}

TMsgAnswer TQtUserMessages::AskCarefully(const std::string& strText) {
  return ShowBox(TMsgKind::Confirmation, TMsgButtons::YesNo, strText, true);
}

TMsgAnswer TQtUserMessages::ShowBox(TMsgKind kind, TMsgButtons buttons, const std::string& strText, bool lDefaultNo) {
  if (FpHideFirst && FpHideFirst->isVisible()) FpHideFirst->hide();
  // During a long operation the box belongs to the progress dialog, so it comes up
  // above it and can be answered.
  QWidget* pParent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : FpParent.data();
  QMessageBox box(KindIcon(kind),
                  QApplication::applicationName().isEmpty() ? KindTitle(kind) : QApplication::applicationName(),
                  FromCoreText(strText), ButtonSet(buttons), pParent);
  box.setObjectName(QStringLiteral("msgbox"));
  if (buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel || buttons == TMsgButtons::YesCancel)
    box.setDefaultButton(lDefaultNo ? QMessageBox::No : QMessageBox::Yes);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return TMsgAnswer::OK;
    case QMessageBox::Yes:
      return TMsgAnswer::Yes;
    case QMessageBox::No:
      return TMsgAnswer::No;
    case QMessageBox::Cancel:
      return TMsgAnswer::Cancel;
    default:
      return ClosedAnswer(buttons);
  }
}
