/*
 * Adds the card check to the host's Tools menu and opens its dialog, with the host's window as
 * parent for the action, the dialog and this object.
 */
#include "gui/check/CheckCommands.h"

#include <QAction>

#include "gui/check/CheckCardDialog.h"

TCheckCommands::TCheckCommands(TObjectCommandHost& rHost)
    : QObject(&rHost.DialogParent()),
      FrHost(rHost),
      FpQtDialogs(std::make_unique<TQtFileDialogs>(&rHost.DialogParent())) {
  actnCheckCard = new QAction(QStringLiteral("Check card..."), &rHost.DialogParent());
  actnCheckCard->setObjectName(QStringLiteral("actnCheckCard"));
  FrHost.RunOnTrigger(actnCheckCard, [this] { actnCheckCardExecute(); });
  FrHost.AddToToolsMenu(actnCheckCard);
}

TCheckCommands::~TCheckCommands() = default;

void TCheckCommands::actnCheckCardExecute() {
  // One check at a time: a second request shows the open one.
  if (auto* pOpen = FrHost.DialogParent().findChild<TCheckCardDialog*>()) {
    // The open dialog is found among the children of the host's window, so it must keep that
    // parent for this to work.
    pOpen->raise();
    pOpen->activateWindow();
    return;
  }
  auto* pDialog = new TCheckCardDialog(FrHost, FileDialogs(), &FrHost.DialogParent());
  pDialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() does not wait for the dialog to end, so the check on the next line starts with the
  // window already up.
  pDialog->open();
  pDialog->ShowReport();
}
