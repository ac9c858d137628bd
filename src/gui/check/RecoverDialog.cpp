/*
 * Scans the card for objects, lets the user tick the ones to keep and then writes a catalogue to
 * the card or a new image, or lets unlisted objects go. Scan has to succeed before the dialog is
 * opened, since it fills both the lists and FrRecovered, which the button handlers work from. The
 * two commands that change the card reload it through the host, then signal CardWritten and close
 * the dialog if they succeeded. Writing an image leaves the dialog open.
 */
#include "gui/check/RecoverDialog.h"

#include <QFileInfo>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/card/ObjectKindTable.h"
#include "core/card/ObjectName.h"
#include "core/check/CatalogueArea.h"
#include "gui/check/CheckRun.h"
#include "gui/commands/FileDialogs.h"
#include "gui/commands/ObjectCommandHost.h"
#include "gui/shell/CoreText.h"

namespace {

// Shared by both lists. The column count follows from the headers, so the two cannot disagree.
QTreeWidget* NewList(QWidget* pParent, const char* strName, const QStringList& aHeaders) {
  auto* pList = new QTreeWidget(pParent);
  pList->setObjectName(QString::fromLatin1(strName));
  pList->setColumnCount(static_cast<int>(aHeaders.size()));
  pList->setHeaderLabels(aHeaders);
  pList->setRootIsDecorated(false);
  pList->header()->setStretchLastSection(true);
  return pList;
}

QPushButton* NewButton(QWidget* pParent, const char* strName, const char* strCaption) {
  auto* pButton = new QPushButton(QString::fromLatin1(strCaption), pParent);
  pButton->setObjectName(QString::fromLatin1(strName));
  return pButton;
}

}  // namespace

TRecoverDialog::TRecoverDialog(TObjectCommandHost& rHost, TFileDialogs& rDialogs, QWidget* pParent)
    : QDialog(pParent), FrHost(rHost), FrDialogs(rDialogs) {
  setObjectName(QStringLiteral("frmRecover"));
  setWindowTitle(QStringLiteral("Recover objects"));
  auto* pLayout = new QVBoxLayout(this);
  lstRecovered =
      NewList(this, "lstRecovered",
              {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Address"), QStringLiteral("Kind")});
  // Names are what the user looks for: they get the room the figures leave.
  lstRecovered->header()->setStretchLastSection(false);
  lstRecovered->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  pLayout->addWidget(lstRecovered, 3);
  lblFound = new QLabel(this);
  lblFound->setObjectName(QStringLiteral("lblFound"));
  pLayout->addWidget(lblFound);
  lstLeftOut = NewList(this, "lstLeftOut", {QStringLiteral("Left out")});
  pLayout->addWidget(lstLeftOut, 1);
  auto* pButtons = new QHBoxLayout;
  btnWriteToCard = NewButton(this, "btnWriteToCard", "Write catalogue to the &card");
  btnWriteImage = NewButton(this, "btnWriteImage", "Write a new card &image...");
  btnForget = NewButton(this, "btnForget", "&Let unlisted objects go...");
  btnClose = NewButton(this, "btnClose", "Close");
  pButtons->addWidget(btnWriteToCard);
  pButtons->addWidget(btnWriteImage);
  pButtons->addWidget(btnForget);
  pButtons->addStretch(1);
  pButtons->addWidget(btnClose);
  pLayout->addLayout(pButtons);
  resize(640, 420);

  connect(btnWriteToCard, &QPushButton::clicked, this,
          [this] { FrHost.RunCommand([this] { btnWriteToCardClick(); }); });
  connect(btnWriteImage, &QPushButton::clicked, this, [this] { FrHost.RunCommand([this] { btnWriteImageClick(); }); });
  connect(btnForget, &QPushButton::clicked, this, [this] { FrHost.RunCommand([this] { btnForgetClick(); }); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// True only after a complete scan. The caller then opens the dialog, and discards it on false, so
// a cancelled scan never offers a partial result.
bool TRecoverDialog::Scan() {
  TExplorerContext& rContext = FrHost.Context();
  TRecoverEnd rScan = TRecoverEnd::Failed;
  // The result of an earlier scan is dropped first, so that the new one starts from empty.
  FrRecovered = {};
  if (!zelto::gui::RunWithProgress(
          rContext, "Looking for objects on the card...",
          [&] { rScan = ScanForObjects(rContext.Zelto(), FrRecovered, rContext.Progress()); }, true))
    return false;
  // Done before the result is looked at, because a scan that was cancelled or failed may have read
  // from the card as well.
  FrHost.ShowCardState();
  if (rScan != TRecoverEnd::Done) return false;
  lstRecovered->clear();
  // Row i stands for aEntries[i], and Ticked() relies on that. Sorting or filtering the rows would
  // attach the ticks to the wrong objects.
  for (const TRZelto_CatalogueEntry& r : FrRecovered.aEntries) {
    auto* pItem = new QTreeWidgetItem(lstRecovered);
    pItem->setText(0, FromLatin1(zelto::PrintableText(zelto::EntryName(r))));
    pItem->setText(1, QString::number(r.intSizeInBytes));
    pItem->setText(2, QString::fromStdString(zelto::CardAddressText(r.intMMCAddress)));
    pItem->setText(3, FromLatin1(std::string(zelto::FindObjectKind(r).strText)));
    pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
    // All found objects start ticked, so the user only has to take out the unwanted ones.
    pItem->setCheckState(0, Qt::Checked);
  }
  // Starts at 1 because column 0 stretches over whatever width these columns leave.
  for (int intColumn = 1; intColumn < lstRecovered->columnCount(); ++intColumn)
    lstRecovered->resizeColumnToContents(intColumn);
  lstLeftOut->clear();
  for (const TRCheckFinding& r : FrRecovered.aLeftOut)
    new QTreeWidgetItem(lstLeftOut, {FromLatin1(zelto::PrintableText(r.strMessage))});
  lstLeftOut->setVisible(!FrRecovered.aLeftOut.empty());
  const std::size_t n = FrRecovered.aEntries.size();
  lblFound->setText(QString::number(n) +
                    (n == 1 ? QStringLiteral(" object found.") : QStringLiteral(" objects found.")));
  btnWriteToCard->setEnabled(n > 0);
  btnWriteImage->setEnabled(n > 0);
  // Letting go does not depend on n: objects the store itself counts as lost are enough to enable
  // the button, even when the scan found none.
  btnForget->setEnabled(!UnlistedObjects(rContext.Zelto(), FrRecovered).empty() ||
                        !rContext.Zelto().aLostObjects().empty());
  return true;
}

// Works on a copy, so FrRecovered keeps the whole scan and the user can change the ticks and try
// again. With three rows and the second unticked, aExclude becomes false, true, false.
TRRecovered TRecoverDialog::Ticked() {
  TRRecovered rTicked = FrRecovered;
  // Entries start as not excluded, so an entry without a row would be kept. The loop below is
  // bounded by both the rows and the entries.
  std::vector<bool> aExclude(rTicked.aEntries.size(), false);
  for (int i = 0; i < lstRecovered->topLevelItemCount() && static_cast<std::size_t>(i) < aExclude.size(); ++i)
    aExclude[static_cast<std::size_t>(i)] = lstRecovered->topLevelItem(i)->checkState(0) != Qt::Checked;
  ExcludeEntries(FrHost.Context().Zelto(), rTicked, aExclude);
  return rTicked;
}

// The ticks play no part here: the objects come from the full scan result and the store's lost
// objects, not from Ticked().
void TRecoverDialog::btnForgetClick() {
  TExplorerContext& rContext = FrHost.Context();
  if (rContext.lOperationRunning()) return;
  TZelto& rZelto = rContext.Zelto();
  std::vector<TRZelto_CatalogueEntry> aGone = UnlistedObjects(rZelto, FrRecovered);
  // The two sources can overlap, so an object is added only if its address is not there yet.
  // Addresses 100 and 200 from the scan with 200 and 300 from the store make three objects, which
  // is the number the question gives.
  for (const TRZelto_CatalogueEntry& e : rZelto.aLostObjects()) {
    if (std::none_of(aGone.begin(), aGone.end(), [&](const auto& r) { return r.intMMCAddress == e.intMMCAddress; }))
      aGone.push_back(e);
  }
  if (aGone.empty()) return;
  const std::size_t n = aGone.size();
  if (rContext.Messages().AskCarefully(
          std::to_string(n) +
          (n == 1 ? " object that the catalogue does not list" : " objects that the catalogue does not list") +
          " will be let go: new objects may then be written over " + (n == 1 ? "it" : "them") + ". Let " +
          (n == 1 ? "it" : "them") + " go?") != TMsgAnswer::Yes)
    return;
  // Becomes true only if both steps succeed; the flush is not tried when ForgetObjects fails.
  bool lDone = false;
  zelto::gui::RunWithProgress(rContext, "Letting the objects go...",
                              [&] { lDone = rZelto.ForgetObjects(aGone) && rZelto.FlushMMCDevice(); });
  // Reloaded before the result is tested, so the window shows the card's actual state after a
  // failure too.
  FrHost.ReloadCard();
  if (!lDone) return;
  rContext.Messages().Information(std::to_string(n) + (n == 1 ? " object was let go." : " objects were let go."));
  // Emitted before accept(), while the dialog is still open. The check dialog makes its report
  // again in response.
  emit CardWritten();
  accept();
}

void TRecoverDialog::btnWriteToCardClick() {
  TExplorerContext& rContext = FrHost.Context();
  if (rContext.lOperationRunning()) return;
  const QString strBackup = zelto::gui::AskBackupPath(FrDialogs, rContext.strDriveInUse());
  if (strBackup.isEmpty()) return;
  // The ticks are read after the file dialog and before the progress starts, so the step works on
  // a fixed selection.
  const TRRecovered rTicked = Ticked();
  bool lWritten = false;
  zelto::gui::RunWithProgress(rContext, "Writing the recovered catalogue...", [&] {
    lWritten = RecoverInPlace(rContext.Zelto(), rTicked, strBackup.toStdString(), rContext.Messages());
  });
  // A write that was tried left the store with a catalogue loaded afresh.
  FrHost.ReloadCard();
  // After a failed write the dialog stays open with its lists, so another attempt is possible.
  if (!lWritten) return;
  rContext.Messages().Information("The recovered catalogue was written to the card.");
  emit CardWritten();
  accept();
}

// The result goes to a separate file, so unlike the other two commands this one neither reloads
// the card nor emits CardWritten.
void TRecoverDialog::btnWriteImageClick() {
  TExplorerContext& rContext = FrHost.Context();
  if (rContext.lOperationRunning()) return;
  TRFileDialogSetup rSetup;
  rSetup.strTitle = QStringLiteral("Write the recovered card image as...");
  rSetup.strFilter = QStringLiteral("Card images (*.img)|*.img|All files (*.*)|*.*");
  rSetup.intFilterIndex = 1;
  rSetup.strDefaultExt = QStringLiteral("img");
  rSetup.strFileName = QStringLiteral("recovered.img");
  const QString strPath = FrDialogs.SaveFileName(rSetup);
  if (strPath.isEmpty()) return;
  // Keeps this value if the step is refused or throws nothing back, so the success message depends
  // on an explicit Done.
  TRecoverEnd rWrite = TRecoverEnd::Failed;
  const TRRecovered rTicked = Ticked();
  // The dialog has asked before an existing file is replaced.
  zelto::gui::RunWithProgress(
      rContext, "Writing the recovered card image...",
      [&] {
        rWrite = WriteRecoveredImage(rContext.Zelto(), rTicked, strPath.toStdString(), QFileInfo::exists(strPath),
                                     rContext.Progress(), rContext.Messages());
      },
      true);
  // Called whatever the outcome, since copying objects reads from the card and the display follows
  // those reads.
  FrHost.ShowCardState();
  if (rWrite == TRecoverEnd::Done)
    rContext.Messages().Information("The recovered card image was written to '" + strPath.toStdString() + "'.");
}
