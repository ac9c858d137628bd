#include "gui/commands/ObjectCommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QTreeWidgetItemIterator>

#include "core/card/ObjectKindTable.h"
#include "core/commands/Backup.h"
#include "core/commands/BackupIndex.h"
#include "gui/commands/ObjectMenu.h"
#include "gui/commands/SaveObjects.h"
#include "gui/shell/Main.h"
#include "gui/view/ObjectTree.h"

namespace {

QAction* NewAction(QObject* pParent, const char* strName, const char* strCaption) {
  auto* pAction = new QAction(QString::fromLatin1(strCaption), pParent);
  pAction->setObjectName(QString::fromLatin1(strName));
  return pAction;
}

// An item of the object menu for a command of the Tools menu: it shows the
// command's caption and availability and runs it, but is shown or hidden on its own.
QAction* MirrorAction(QObject* pParent, QAction* pSource, const char* strName) {
  auto* pItem = new QAction(pSource->text(), pParent);
  pItem->setObjectName(QString::fromLatin1(strName));
  pItem->setEnabled(pSource->isEnabled());
  QObject::connect(pSource, &QAction::changed, pItem, [pItem, pSource] {
    pItem->setText(pSource->text());
    pItem->setEnabled(pSource->isEnabled());
  });
  QObject::connect(pItem, &QAction::triggered, pSource, [pSource] { pSource->trigger(); });
  return pItem;
}

void Apply(const TRMenuCommandState& rState, QAction* pAction) {
  if (rState.lSetVisible) pAction->setVisible(rState.lVisible);
  if (rState.lSetEnabled) pAction->setEnabled(rState.lEnabled);
  if (rState.lSetCaption) pAction->setText(rState.strCaption);
}

}  // namespace

TObjectCommands::TObjectCommands(TfrmMain& rMain)
    : QObject(&rMain), FrMain(rMain), FpQtDialogs(std::make_unique<TQtFileDialogs>(&rMain)) {
  CreateActions();
  AddToMenus();
}

TObjectCommands::~TObjectCommands() = default;

void TObjectCommands::SetFileDialogs(TFileDialogs* pDialogs) { FpDialogs = pDialogs; }

void TObjectCommands::CreateActions() {
  actnSquashDisc = NewAction(&FrMain, "actnSquashDisc", "Squash Disc");
  actnExpandDisc = NewAction(&FrMain, "actnExpandDisc", "Expand disc");
  mnuPopupSaveObject = NewAction(&FrMain, "mnuPopupSaveObject", "&Save object...");
  mnuPopupRemoveDeletedObjects = MirrorAction(&FrMain, FrMain.actnRemoveDeletedObjects, "mnuPopupRemoveDeletedObjects");
  mnuPopupFormatMMC = MirrorAction(&FrMain, FrMain.actnFormatMMC, "mnuPopupFormatMMC");

  const auto Run = [this](QAction* pAction, void (TObjectCommands::*fnHandler)()) {
    connect(pAction, &QAction::triggered, this,
            [this, fnHandler] { FrMain.RunCommand([this, fnHandler] { (this->*fnHandler)(); }); });
  };
  Run(mnuPopupSaveObject, &TObjectCommands::mnuPopupSaveObjectClick);
  Run(FrMain.actnDeleteObjects, &TObjectCommands::actnDeleteObjectsExecute);
  Run(FrMain.actnRemoveDeletedObjects, &TObjectCommands::actnRemoveDeletedObjectsExecute);
  Run(FrMain.actnFormatMMC, &TObjectCommands::actnFormatMMCExecute);
  Run(actnSquashDisc, &TObjectCommands::actnSquashDiscExecute);
  Run(actnExpandDisc, &TObjectCommands::actnExpandDiscExecute);
  Run(FrMain.actnBackupZelto, &TObjectCommands::actnBackupZeltoExecute);
  connect(FrMain.mnuPopup, &QMenu::aboutToShow, this, [this] { FrMain.Guarded([this] { mnuPopupPopup(); }); });
}

void TObjectCommands::AddToMenus() {
  // Ahead of what the object menu holds already (Refresh Tree).
  QMenu* pPopup = FrMain.mnuPopup;
  QAction* pBefore = pPopup->actions().isEmpty() ? nullptr : pPopup->actions().constFirst();
  pPopup->insertAction(pBefore, mnuPopupSaveObject);
  pPopup->insertAction(pBefore, FrMain.actnDeleteObjects);
  pPopup->insertSeparator(pBefore);
  pPopup->insertAction(pBefore, mnuPopupRemoveDeletedObjects);
  pPopup->insertAction(pBefore, mnuPopupFormatMMC);
  pPopup->insertSeparator(pBefore);
  pPopup->insertAction(pBefore, actnSquashDisc);
  pPopup->insertAction(pBefore, actnExpandDisc);
  pPopup->insertSeparator(pBefore);

  FrMain.mnuTools->addAction(FrMain.actnBackupZelto);
  FrMain.mnuTools->addAction(FrMain.actnRemoveDeletedObjects);
  FrMain.mnuTools->addAction(FrMain.actnFormatMMC);
}

void TObjectCommands::mnuPopupPopup() {
  const TObjectTree& rTree = *FrMain.treevwObjects;
  const TMyTreeNode* pCurrent = rTree.CurrentNode();
  const TMyTreeNode* pDeletedGroup = rTree.KindGroup(TObjectTree::kDeletedObjects);
  TRObjectMenuInput rInput;
  rInput.pEntry = pCurrent ? pCurrent->Data() : nullptr;
  rInput.lCurrentIsRoot = pCurrent && pCurrent == rTree.RootNode();
  rInput.lCurrentIsDeletedGroup = pCurrent && pCurrent == pDeletedGroup;
  rInput.intSelectionCount = static_cast<int>(rTree.SelectedNodes().size());
  rInput.lAtLeastTwoNodes = rTree.HasAtLeastTwoNodes();
  rInput.lDeletedGroupHasChildren = pDeletedGroup && pDeletedGroup->childCount() > 0;
  rInput.lEmulatorPathSet = !FrMain.objSettings().strEmulatorPath().empty();
  ApplyMenuState(ObjectMenuState(rInput));
}

void TObjectCommands::ApplyMenuState(const TRObjectMenuState& rState) {
  // Add Object(s) and Open in Emulator join the menu with their own commands.
  Apply(rState.rSaveObject, mnuPopupSaveObject);
  Apply(rState.rDeleteObjects, FrMain.actnDeleteObjects);
  Apply(rState.rRemoveDeletedItem, mnuPopupRemoveDeletedObjects);
  Apply(rState.rRemoveDeletedAction, FrMain.actnRemoveDeletedObjects);
  Apply(rState.rFormatItem, mnuPopupFormatMMC);
  Apply(rState.rSquashDisc, actnSquashDisc);
  Apply(rState.rExpandDisc, actnExpandDisc);
}

void TObjectCommands::ShowCurrentState() {
  if (TMyTreeNode* pCurrent = FrMain.treevwObjects->CurrentNode()) {
    FrMain.treevwObjectsChange(pCurrent);
    return;
  }
  // The focused node went with the objects: the pane no longer shows any of them.
  FrMain.UpdateObjectInfo(nullptr);
  FrMain.UpdateObjectDetails(nullptr, FrMain.objSettings().lAutoviewObjectDetails());
  FrMain.UpdateTopbarInfo();
}

// --- save ---------------------------------------------------------------------------

void TObjectCommands::mnuPopupSaveObjectClick() {
  const TObjectTree& rTree = *FrMain.treevwObjects;
  TZelto& rZelto = FrMain.objZelto();
  TUserMessages& rMessages = FrMain.Context().Messages();
  bool lStop = false;
  for (std::size_t i = 1; !lStop; ++i) {
    const std::vector<TMyTreeNode*> aSelected = rTree.SelectedNodes();
    if (i > aSelected.size()) break;
    const PRZelto_CatalogueEntry pEntry = aSelected[i - 1]->Data();
    if (!pEntry) continue;
    const bool lUEF = zelto::SaveAsDependsOnUEF(zelto::FindObjectKind(*pEntry)) && ObjectIsUEF(rZelto, *pEntry);
    const QString strPath = FileDialogs().SaveFileName(SaveDialogSetup(*pEntry, lUEF));
    if (strPath.isEmpty()) {
      if (i < aSelected.size())
        lStop = rMessages.AskCarefully(
                    "Do you want to completely stop saving the selected object(s)?\n\n"
                    "Select YES to cancel saving for all objects or\n"
                    "select NO to cancel just this object.") == TMsgAnswer::Yes;
      continue;
    }
    SaveObjectToFile(rZelto, *pEntry, strPath, rMessages);
  }
  // Reading moves the cache window, which the zoomed bar shows.
  FrMain.UpdateTopbarInfo();
}

// --- format ---------------------------------------------------------------------------

void TObjectCommands::actnFormatMMCExecute() {
  TUserMessages& rMessages = FrMain.Context().Messages();
  if (!FrMain.objZelto().CheckWritable()) return;
  if (rMessages.AskCarefully("You are about to format the MMC-card.\nThis will destroy ALL contents on the card.\n\n"
                             "Do you really want to format the MMC-card?") != TMsgAnswer::Yes)
    return;
  const bool lFormatted = FrMain.objZelto().FormatMMC();
  // The format replaced every entry: the tree is built anew whatever the outcome.
  FrMain.PopulateTreeInfo();
  FrMain.UpdateTopbarInfo();
  // A failed format has been reported by the store; it is never announced as done.
  if (lFormatted) rMessages.Information("The MMC-card is formatted and an empty catalogue has been written.");
}

// --- squash and expand ------------------------------------------------------------------

void TObjectCommands::actnSquashDiscExecute() { ConvertSelectedDiscs(TDiscConversion::Squash); }

void TObjectCommands::actnExpandDiscExecute() { ConvertSelectedDiscs(TDiscConversion::Expand); }

void TObjectCommands::ConvertSelectedDiscs(TDiscConversion conversion) {
  TObjectTree& rTree = *FrMain.treevwObjects;
  const std::vector<TMyTreeNode*> aSelected = rTree.SelectedNodes();
  // One refusal for the whole selection on a card that must not be written.
  if (aSelected.empty() || !FrMain.objZelto().CheckWritable()) return;
  std::vector<PRZelto_CatalogueEntry> aEntries;
  for (const TMyTreeNode* pNode : aSelected) aEntries.push_back(pNode->Data());

  TExplorerContext& rContext = FrMain.Context();
  const TRDiscConversionRun rRun =
      ConvertDiscObjects(FrMain.objZelto(), aEntries, conversion, rContext.Progress(), rContext.Messages());

  // The entries changed in place; their nodes show the icon of the new form. The
  // nodes are looked up again: the progress dialog let the window run meanwhile.
  std::unordered_set<PRZelto_CatalogueEntry> aConverted;
  for (std::size_t i = 0; i < aEntries.size(); ++i)
    if (rRun.aOutcomes[i] == TDiscConversionOutcome::Converted) aConverted.insert(aEntries[i]);
  // One walk over the tree, not a search per disc.
  if (!aConverted.empty())
    for (QTreeWidgetItemIterator it(&rTree); *it; ++it) {
      auto* pNode = static_cast<TMyTreeNode*>(*it);
      if (pNode->Data() && aConverted.count(pNode->Data())) pNode->setIcon(0, rTree.EntryIcon(*pNode->Data()));
    }
  const std::vector<TMyTreeNode*> aNow = rTree.SelectedNodes();
  const PRZelto_CatalogueEntry pFirst = aNow.empty() ? nullptr : aNow.front()->Data();
  FrMain.UpdateObjectInfo(pFirst);
  FrMain.UpdateObjectDetails(pFirst, FrMain.objSettings().lAutoviewObjectDetails());
  FrMain.UpdateTopbarInfo();
}

// --- backup -----------------------------------------------------------------------------

void TObjectCommands::actnBackupZeltoExecute() {
  const QDateTime now = FfnNow ? FfnNow() : QDateTime::currentDateTime();
  TRFileDialogSetup rSetup;
  rSetup.strTitle = QStringLiteral("Backup Zelto as...");
  rSetup.strFilter = QStringLiteral("ZeltoExplorer Backupfiles (*.txt)|*.txt|All files (*.*)|*.*");
  rSetup.intFilterIndex = 1;
  rSetup.strDefaultExt = QStringLiteral("txt");
  const QDate today = now.date();
  rSetup.strFileName = QString::fromStdString(zelto::BackupProposedFileName(today.year(), today.month(), today.day()));
  const QString strPath = FileDialogs().SaveFileName(rSetup);
  if (strPath.isEmpty()) return;

  TExplorerContext& rContext = FrMain.Context();
  // The store reports how it went: done, cancelled (never as done) or incomplete. The
  // dialog has asked before an existing index file is replaced; its images go with it.
  BackupZelto(FrMain.objZelto(), QDir::toNativeSeparators(strPath).toStdString(),
              QLocale().toString(now, QLocale::ShortFormat).toStdString(), QFileInfo::exists(strPath),
              rContext.Progress(), rContext.Messages());
  FrMain.UpdateTopbarInfo();
}
