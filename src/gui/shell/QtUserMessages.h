#pragma once
// Messages and questions as message boxes: the kind gives the icon and title, the
// button set the buttons; only the answer goes back to the core.

#include <QPointer>
#include <QWidget>

#include "core/ui/UserMessages.h"

class TQtUserMessages final : public TUserMessages {
 public:
  explicit TQtUserMessages(QWidget* pParent = nullptr) : FpParent(pParent) {}

  TMsgAnswer Show(TMsgKind kind, TMsgButtons buttons, const std::string& strText) override;
  TMsgAnswer AskCarefully(const std::string& strText, TMsgButtons buttons = TMsgButtons::YesNo,
                          TMsgAnswer careful = TMsgAnswer::No) override;

  void SetParent(QWidget* pParent) { FpParent = pParent; }
  // A window that must not cover a message box (the splash window): it is hidden
  // first whenever a box is shown while it is visible.
  void SetHideBeforeShowing(QWidget* pWindow) { FpHideFirst = pWindow; }

 private:
  TMsgAnswer ShowBox(TMsgKind kind, TMsgButtons buttons, const std::string& strText, TMsgAnswer defaultAnswer);

  QPointer<QWidget> FpParent;
  QPointer<QWidget> FpHideFirst;
};
