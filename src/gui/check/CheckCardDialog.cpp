/*
 * Checks the loaded card, lists what was found and offers the ways to mend it. ShowReport is the
 * centre: it runs the check and plans a repair under one progress, fills the list and sets the
 * buttons, and it runs again after a repair attempt or when the recovery dialog signals that the
 * card was written. Button clicks reach their handlers through the host's RunCommand, and the
 * handlers return at once while another operation runs. The report is kept as a member but the
 * repair plan is not, so the repair handler makes its own.
 */
#include "gui/check/CheckCardDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/card/ObjectName.h"
#include "core/check/CardRepair.h"
#include "gui/check/CheckRun.h"
#include "gui/check/RecoverDialog.h"
#include "gui/commands/ObjectCommandHost.h"
#include "gui/shell/CoreText.h"

namespace {

// Cancellation is looked at first, so a check stopped before it found anything does not claim that
// there are no problems. One error and no notes reads "1 error, 0 notes."
QString SummaryText(const TRCheckReport& rReport) {
  const std::size_t e = rReport.intErrors(), n = rReport.intNotes();
  if (rReport.lCancelled)
    return QString::number(e) + (e == 1 ? QStringLiteral(" error, ") : QStringLiteral(" errors, ")) +
           QString::number(n) + (n == 1 ? QStringLiteral(" note") : QStringLiteral(" notes")) +
           QStringLiteral(" so far: the check was cancelled, and only part of the card was checked.");
  if (e == 0 && n == 0) return QStringLiteral("No problems found.");
  return QString::number(e) + (e == 1 ? QStringLiteral(" error, ") : QStringLiteral(" errors, ")) + QString::number(n) +
         (n == 1 ? QStringLiteral(" note.") : QStringLiteral(" notes."));
}

}  // namespace

TCheckCardDialog::TCheckCardDialog(TObjectCommandHost& rHost, TFileDialogs& rDialogs, QWidget* pParent)
    : QDialog(pParent), FrHost(rHost), FrDialogs(rDialogs) {
  setObjectName(QStringLiteral("frmCheckCard"));
  setWindowTitle(QStringLiteral("Check card"));
  auto* pLayout = new QVBoxLayout(this);
  lstFindings = new QTreeWidget(this);
  lstFindings->setObjectName(QStringLiteral("lstFindings"));
  lstFindings->setColumnCount(2);
  lstFindings->setHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Finding")});
  lstFindings->setRootIsDecorated(false);
  lstFindings->setWordWrap(true);
  lstFindings->header()->setStretchLastSection(true);
  lstFindings->setColumnWidth(0, 70);
  pLayout->addWidget(lstFindings, 1);
  lblSummary = new QLabel(this);
  lblSummary->setObjectName(QStringLiteral("lblSummary"));
  pLayout->addWidget(lblSummary);

  auto* pButtons = new QHBoxLayout;
  btnRepair = new QPushButton(QStringLiteral("&Repair"), this);
  btnRepair->setObjectName(QStringLiteral("btnRepair"));
  btnRecover = new QPushButton(QStringLiteral("Recover &objects..."), this);
  btnRecover->setObjectName(QStringLiteral("btnRecover"));
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  pButtons->addWidget(btnRepair);
  pButtons->addWidget(btnRecover);
  pButtons->addStretch(1);
  pButtons->addWidget(btnClose);
  pLayout->addLayout(pButtons);
  resize(640, 360);

  connect(btnRepair, &QPushButton::clicked, this, [this] { FrHost.RunCommand([this] { btnRepairClick(); }); });
  connect(btnRecover, &QPushButton::clicked, this, [this] { FrHost.RunCommand([this] { btnRecoverClick(); }); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TCheckCardDialog::ShowReport() {
  TExplorerContext& rContext = FrHost.Context();
  TZelto& rZelto = rContext.Zelto();
  // Stays false unless the step below gets as far as a plan, so a cancelled check leaves Repair
  // disabled.
  bool lRepair = false;
  zelto::gui::RunWithProgress(
      rContext, "Checking the card...",
      [&] {
        FrReport = CheckCard(rZelto, rContext.Progress());
        // A cancelled check has seen only part of the card, so no repair is planned from here.
        if (FrReport.lCancelled) return;
        const TRRepairPlan rPlan = PlanRepair(rZelto);
        // Both are needed: a plan can be possible and yet have nothing to change, and then there
        // is nothing to offer.
        lRepair = rPlan.lPossible && rPlan.lChanges();
      },
      true);
  lstFindings->clear();
  for (const TRCheckFinding& r : FrReport.aFindings) {
    auto* pItem = new QTreeWidgetItem(lstFindings);
    pItem->setText(0, r.severity == TFindingSeverity::Error ? QStringLiteral("Error") : QStringLiteral("Note"));
    std::string strMessage = r.strMessage;
    // The window's way to recovery is its own button.
    if (r.strKind == "lost-objects") {
      // The core's message names a command line call. The 15 characters replaced are the 13 of
      // zelto recover and its two quotes; a message without that text stays as it is.
      const std::size_t intAt = strMessage.find("'zelto recover'");
      if (intAt != std::string::npos) strMessage.replace(intAt, 15, "\"Recover objects...\"");
    }
    pItem->setText(1, FromLatin1(zelto::PrintableText(strMessage)));
    pItem->setToolTip(1, pItem->text(1));
  }
  lblSummary->setText(SummaryText(FrReport));
  btnRepair->setEnabled(lRepair);
  // Recovery depends on the device being valid and readable, not on the findings, so it is offered
  // even when the check reports no problems.
  btnRecover->setEnabled(rZelto.lValidDevice() && !rZelto.lUnreadable());
  // Reading moves the cache window, which the zoomed bar shows.
  FrHost.ShowCardState();
}

void TCheckCardDialog::btnRepairClick() {
  TExplorerContext& rContext = FrHost.Context();
  if (rContext.lOperationRunning()) return;
  TZelto& rZelto = rContext.Zelto();
  // Planned afresh from the store as it is now, since the plan made in ShowReport was local to it.
  const TRRepairPlan rPlan = PlanRepair(rZelto);
  // Lost objects are tested before lPossible, so the user is pointed to recovery even where a
  // repair could be carried out.
  if (rPlan.intLostObjects > 0) {
    const std::size_t n = rPlan.intLostObjects;
    rContext.Messages().Information("The card's header or count hides " + std::to_string(n) +
                                    (n == 1 ? " object" : " objects") +
                                    " from its catalogue, so it is not repaired: \"Recover objects...\" brings them "
                                    "back, or lets them go.");
    return;
  }
  // Two cases share this exit and lPossible picks the message: a usable catalogue with no changes
  // to make, or no catalogue to repair.
  if (!rPlan.lPossible || !rPlan.lChanges()) {
    rContext.Messages().Information(rPlan.lPossible ? "Nothing to repair."
                                                    : "The card has no catalogue that can be repaired. "
                                                      "\"Recover objects...\" finds the objects by their header "
                                                      "blocks.");
    return;
  }
  // The backup path is settled before anything is written. Cancelling the file dialog returns an
  // empty string and ends the command with the card untouched.
  const QString strBackup = zelto::gui::AskBackupPath(FrDialogs, rContext.strDriveInUse());
  if (strBackup.isEmpty()) return;
  bool lWritten = false;
  zelto::gui::RunWithProgress(rContext, "Repairing the card...", [&] {
    lWritten = RunRepair(rZelto, rPlan, strBackup.toStdString(), rContext.Messages());
  });
  // A write that was tried left the store with a catalogue loaded afresh, which the
  // tree's nodes no longer point into; the card is loaded anew in any case.
  FrHost.ReloadCard();
  if (lWritten) rContext.Messages().Information("The card was repaired.");
  // The report is made again whether or not the repair succeeded, because the card was reloaded in
  // both cases.
  ShowReport();
}

void TCheckCardDialog::btnRecoverClick() {
  TExplorerContext& rContext = FrHost.Context();
  if (rContext.lOperationRunning()) return;
  // Allocated on the heap because open() returns at once and the dialog outlives this method.
  // Closing it then deletes it through the attribute below.
  auto* pDialog = new TRecoverDialog(FrHost, FrDialogs, this);
  pDialog->setAttribute(Qt::WA_DeleteOnClose);
  // Connected before the dialog opens, so that each write to the card it signals brings the report
  // here up to date.
  connect(pDialog, &TRecoverDialog::CardWritten, this, &TCheckCardDialog::ShowReport);
  if (!pDialog->Scan()) {
    // The dialog was never shown, so no close will come to delete it, and it has to be released by
    // hand.
    pDialog->deleteLater();
    return;
  }
  pDialog->open();
}
