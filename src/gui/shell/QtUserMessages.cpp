/*
 * Each question ends in ShowBox, which maps the kind, button set and default answer to their
 * QMessageBox counterparts, runs the box modally and maps the pressed button back to a TMsgAnswer.
 * Show and AskCarefully only pick the kind and the default answer, so parent, title and closing
 * rules are the same for both. The two window pointers are set from outside and clear themselves
 * when their widget is destroyed.
 */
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
  // Reached only by a value outside the enumeration; the other mappings below have such a fallback
  // after their switch too.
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

QMessageBox::StandardButton AnswerButton(TMsgAnswer answer) {
  switch (answer) {
    case TMsgAnswer::OK:
      return QMessageBox::Ok;
    case TMsgAnswer::Yes:
      return QMessageBox::Yes;
    case TMsgAnswer::No:
      return QMessageBox::No;
    case TMsgAnswer::Cancel:
      return QMessageBox::Cancel;
  }
  return QMessageBox::Cancel;
}

}  // namespace

TMsgAnswer TQtUserMessages::Show(TMsgKind kind, TMsgButtons buttons, const std::string& strText) {
  // Enter means Yes on each set that has a Yes button; a caller that wants another default goes
  // through AskCarefully.
  return ShowBox(kind, buttons, strText, buttons == TMsgButtons::OK ? TMsgAnswer::OK : TMsgAnswer::Yes);
}

TMsgAnswer TQtUserMessages::AskCarefully(const std::string& strText, TMsgButtons buttons, TMsgAnswer careful) {
  return ShowBox(TMsgKind::Confirmation, buttons, strText, careful);
}

TMsgAnswer TQtUserMessages::ShowBox(TMsgKind kind, TMsgButtons buttons, const std::string& strText,
                                    TMsgAnswer defaultAnswer) {
  // Null once that window has been destroyed. Nothing below shows it again after the box is
  // answered.
  if (FpHideFirst && FpHideFirst->isVisible()) FpHideFirst->hide();
  // During a long operation the box belongs to the progress dialog, so it comes up
  // above it and can be answered.
  QWidget* pParent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : FpParent.data();
  QMessageBox box(KindIcon(kind),
                  QApplication::applicationName().isEmpty() ? KindTitle(kind) : QApplication::applicationName(),
                  FromCoreText(strText), ButtonSet(buttons), pParent);
  box.setObjectName(QStringLiteral("msgbox"));
  // Enter presses the default button; a careful answer that the set lacks falls back
  // to what closing the box means, never to Yes.
  QMessageBox::StandardButton defaultButton = AnswerButton(defaultAnswer);
  // YesCancel with the careful answer No is such a case: No is not in the set, ClosedAnswer gives
  // Cancel, so Enter presses Cancel.
  if (!(ButtonSet(buttons) & defaultButton)) defaultButton = AnswerButton(ClosedAnswer(buttons));
  box.setDefaultButton(defaultButton);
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
      // Any other result counts as closing the box: No for YesNo, Cancel for the two sets that
      // have it.
      return ClosedAnswer(buttons);
  }
}
