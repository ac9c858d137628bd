/*
 * Builds the commands for the objects on the card, joins them to the window's menus and runs
 * saving, formatting, disc conversion and backup. Each action's trigger goes through the host,
 * which refuses it while an operation runs, and then reaches a method here. Before the object menu
 * shows, the state of the tree is gathered, turned into a menu state and applied to the actions.
 * The commands take the selected nodes or the whole card, leave the work to the store and its
 * helpers, and then have the host refresh what the window shows.
 */
#include "gui/commands/ObjectCommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

#include "core/card/ObjectKindTable.h"
#include "core/commands/Backup.h"
#include "core/commands/BackupIndex.h"
#include "gui/commands/FileCommands.h"
#include "gui/commands/ObjectMenu.h"
#include "gui/commands/SaveObjects.h"
#include "gui/view/ObjectTree.h"

namespace {

// pParent owns the action and deletes it with itself, so the pointers kept by the commands need no
// delete.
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
  // The changed signal reports later changes only, so the caption and availability of this moment
  // are copied here first.
  pItem->setEnabled(pSource->isEnabled());
  QObject::connect(pSource, &QAction::changed, pItem, [pItem, pSource] {
    pItem->setText(pSource->text());
    pItem->setEnabled(pSource->isEnabled());
  });
  // Choosing the item triggers the source, whose own connection runs the command. The item must
  // not be connected to the command as well, or one click would run it twice.
  QObject::connect(pItem, &QAction::triggered, pSource, [pSource] { pSource->trigger(); });
  return pItem;
}

// A part whose lSet flag is false keeps what the action had before: a state with just lSetEnabled
// leaves the visibility and the caption alone.
void Apply(const TRMenuCommandState& rState, QAction* pAction) {
  if (rState.lSetVisible) pAction->setVisible(rState.lVisible);
  if (rState.lSetEnabled) pAction->setEnabled(rState.lEnabled);
  if (rState.lSetCaption) pAction->setText(rState.strCaption);
}

}  // namespace

TObjectCommands::TObjectCommands(TObjectCommandHost& rHost)
    : QObject(&rHost.DialogParent()),
      FrHost(rHost),
      FpQtDialogs(std::make_unique<TQtFileDialogs>(&rHost.DialogParent())) {
  // The actions must exist before the menus are filled, since AddToMenus takes their pointers and
  // reads three more actions through FpFileCommands.
  CreateActions();
  AddToMenus();
}

TObjectCommands::~TObjectCommands() = default;

void TObjectCommands::SetFileDialogs(TFileDialogs* pDialogs) { FpDialogs = pDialogs; }

void TObjectCommands::CreateActions() {
  QWidget* pOwner = &FrHost.DialogParent();
  actnSquashDisc = NewAction(pOwner, "actnSquashDisc", "Squash Disc");
  actnExpandDisc = NewAction(pOwner, "actnExpandDisc", "Expand disc");
  mnuPopupSaveObject = NewAction(pOwner, "mnuPopupSaveObject", "&Save object...");
  mnuPopupOpenInEmulator = NewAction(pOwner, "mnuPopupOpenInEmulator", "Open in &Emulator");
  mnuPopupRemoveDeletedObjects =
      MirrorAction(pOwner, &FrHost.CardAction(TCardAction::RemoveDeletedObjects), "mnuPopupRemoveDeletedObjects");
  mnuPopupFormatMMC = MirrorAction(pOwner, &FrHost.CardAction(TCardAction::FormatMMC), "mnuPopupFormatMMC");

  // Binds an action to a method of this object through the host's RunOnTrigger, so an error that
  // escapes the method ends in the host's error box. The two mirrored items get no binding here,
  // because they trigger their sources.
  const auto Run = [this](QAction* pAction, void (TObjectCommands::*fnHandler)()) {
    FrHost.RunOnTrigger(pAction, [this, fnHandler] { (this->*fnHandler)(); });
  };
  Run(mnuPopupSaveObject, &TObjectCommands::mnuPopupSaveObjectClick);
  Run(&FrHost.CardAction(TCardAction::DeleteObjects), &TObjectCommands::actnDeleteObjectsExecute);
  Run(&FrHost.CardAction(TCardAction::RemoveDeletedObjects), &TObjectCommands::actnRemoveDeletedObjectsExecute);
  Run(&FrHost.CardAction(TCardAction::FormatMMC), &TObjectCommands::actnFormatMMCExecute);
  Run(actnSquashDisc, &TObjectCommands::actnSquashDiscExecute);
  Run(actnExpandDisc, &TObjectCommands::actnExpandDiscExecute);
  Run(&FrHost.CardAction(TCardAction::BackupZelto), &TObjectCommands::actnBackupZeltoExecute);
  Run(&FrHost.CardAction(TCardAction::AddObjects), &TObjectCommands::actnAddObjectsExecute);
  Run(&FrHost.CardAction(TCardAction::RestoreZelto), &TObjectCommands::actnRestoreZeltoExecute);
  InstallFileDrops();
  InstallDragOut();
  Run(mnuPopupOpenInEmulator, &TObjectCommands::mnuPopupOpenInEmulatorClick);
  // The dialogs are passed as a function, not as a reference, so TFileCommands can ask for them
  // when it needs them. SetFileDialogs cannot have been called yet while the constructor runs.
  FpFileCommands = new TFileCommands(FrHost, [this]() -> TFileDialogs& { return FileDialogs(); });
  FrHost.OnObjectMenuShow([this] { mnuPopupPopup(); });
}

// The order of the calls is the order of the items. The host puts them ahead of the window's own
// items, so the last separator of the object menu divides the two groups.
void TObjectCommands::AddToMenus() {
  FrHost.AddToObjectMenu(&FrHost.CardAction(TCardAction::AddObjects));
  FrHost.AddToObjectMenu(mnuPopupSaveObject);
  FrHost.AddToObjectMenu(&FrHost.CardAction(TCardAction::DeleteObjects));
  FrHost.AddToObjectMenu(nullptr);
  // The mirrored items stand in this menu while their source actions go into the Tools menu below.
  // Hiding a mirror therefore leaves the Tools item visible.
  FrHost.AddToObjectMenu(mnuPopupRemoveDeletedObjects);
  FrHost.AddToObjectMenu(mnuPopupFormatMMC);
  FrHost.AddToObjectMenu(nullptr);
  FrHost.AddToObjectMenu(actnSquashDisc);
  FrHost.AddToObjectMenu(actnExpandDisc);
  FrHost.AddToObjectMenu(nullptr);
  FrHost.AddToObjectMenu(mnuPopupOpenInEmulator);
  FrHost.AddToObjectMenu(nullptr);
  FrHost.AddToObjectMenu(FpFileCommands->actnNewDisc);
  FrHost.AddToObjectMenu(FpFileCommands->actnNewTape);
  FrHost.AddToObjectMenu(FpFileCommands->actnFindFiles);
  FrHost.AddToObjectMenu(nullptr);

  FrHost.AddToToolsMenu(&FrHost.CardAction(TCardAction::BackupZelto));
  FrHost.AddToToolsMenu(&FrHost.CardAction(TCardAction::RestoreZelto));
  FrHost.AddToToolsMenu(&FrHost.CardAction(TCardAction::RemoveDeletedObjects));
  FrHost.AddToToolsMenu(&FrHost.CardAction(TCardAction::FormatMMC));
  // This is the same action as in the object menu, so its caption, visibility and availability are
  // shared by both menus.
  FrHost.AddToToolsMenu(FpFileCommands->actnFindFiles);
}

// Gathers plain facts about the tree and the settings and leaves every decision to
// ObjectMenuState. It changes no action itself; ApplyMenuState does that with the result.
void TObjectCommands::mnuPopupPopup() {
  const TObjectTree& rTree = FrHost.ObjectTree();
  const TMyTreeNode* pCurrent = rTree.CurrentNode();
  const TMyTreeNode* pDeletedGroup = rTree.KindGroup(TObjectTree::kDeletedObjects);
  TRObjectMenuInput rInput;
  rInput.pEntry = pCurrent ? pCurrent->Data() : nullptr;
  // Without the test of pCurrent, a missing focused node would equal a missing root and count as
  // the root. The next line guards the deleted group in the same way.
  rInput.lCurrentIsRoot = pCurrent && pCurrent == rTree.RootNode();
  rInput.lCurrentIsDeletedGroup = pCurrent && pCurrent == pDeletedGroup;
  rInput.intSelectionCount = static_cast<int>(rTree.SelectedNodes().size());
  rInput.lAtLeastTwoNodes = rTree.HasAtLeastTwoNodes();
  rInput.lDeletedGroupHasChildren = pDeletedGroup && pDeletedGroup->childCount() > 0;
  rInput.lEmulatorPathSet = !FrHost.Context().objSettings.strEmulatorPath().empty();
  ApplyMenuState(ObjectMenuState(rInput));
}

void TObjectCommands::ApplyMenuState(const TRObjectMenuState& rState) {
  Apply(rState.rAddObjects, &FrHost.CardAction(TCardAction::AddObjects));
  Apply(rState.rSaveObject, mnuPopupSaveObject);
  Apply(rState.rDeleteObjects, &FrHost.CardAction(TCardAction::DeleteObjects));
  Apply(rState.rRemoveDeletedItem, mnuPopupRemoveDeletedObjects);
  // When this changes the source action, its changed signal copies caption and availability onto
  // the mirrored item, over what the line before set. The item's visibility is not copied and
  // stays as set there.
  Apply(rState.rRemoveDeletedAction, &FrHost.CardAction(TCardAction::RemoveDeletedObjects));
  // Only the mirrored item is set for formatting; the source action in the Tools menu is left to
  // the window.
  Apply(rState.rFormatItem, mnuPopupFormatMMC);
  Apply(rState.rSquashDisc, actnSquashDisc);
  Apply(rState.rExpandDisc, actnExpandDisc);
  Apply(rState.rOpenInEmulator, mnuPopupOpenInEmulator);
}

// --- save ---------------------------------------------------------------------------

void TObjectCommands::mnuPopupSaveObjectClick() {
  const TObjectTree& rTree = FrHost.ObjectTree();
  TZelto& rZelto = FrHost.Context().Zelto();
  TUserMessages& rMessages = FrHost.Context().Messages();
  bool lStop = false;
  // i counts positions from 1, and the selection is read again on each pass, so no node pointer is
  // kept across a dialog. If the selection has shrunk below i meanwhile, the loop ends.
  for (std::size_t i = 1; !lStop; ++i) {
    const std::vector<TMyTreeNode*> aSelected = rTree.SelectedNodes();
    if (i > aSelected.size()) break;
    const PRZelto_CatalogueEntry pEntry = aSelected[i - 1]->Data();
    // A node without a catalogue entry has nothing to save and is passed over without a dialog.
    if (!pEntry) continue;
    // ObjectIsUEF is asked only for kinds whose save dialog depends on the answer.
    const bool lUEF = zelto::SaveAsDependsOnUEF(zelto::FindObjectKind(*pEntry)) && ObjectIsUEF(rZelto, *pEntry);
    const QString strPath = FileDialogs().SaveFileName(SaveDialogSetup(*pEntry, lUEF));
    // An empty path means this object was cancelled. The question comes only while more nodes
    // follow: with three selected, cancelling the second asks and cancelling the third does not.
    // Any answer but Yes goes on with the next object.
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
  FrHost.ShowCardState();
}

// --- format ---------------------------------------------------------------------------

void TObjectCommands::actnFormatMMCExecute() {
  TUserMessages& rMessages = FrHost.Context().Messages();
  TZelto& rZelto = FrHost.Context().Zelto();
  // Tested before the question, so the user is not asked to confirm a format that the card cannot
  // take.
  if (!rZelto.CheckWritable()) return;
  if (rMessages.AskCarefully("You are about to format the MMC-card.\nThis will destroy ALL contents on the card.\n\n"
                             "Do you really want to format the MMC-card?") != TMsgAnswer::Yes)
    return;
  // The result is kept until the tree and the card state have been refreshed, so the closing
  // message appears over the new state.
  const bool lFormatted = rZelto.FormatMMC();
  // The format replaced every entry: the tree is built anew whatever the outcome.
  FrHost.RebuildTree();
  FrHost.ShowCardState();
  // A failed format has been reported by the store; it is never announced as done.
  if (lFormatted) rMessages.Information("The MMC-card is formatted and an empty catalogue has been written.");
}

// --- squash and expand ------------------------------------------------------------------

void TObjectCommands::actnSquashDiscExecute() { ConvertSelectedDiscs(TDiscConversion::Squash); }

void TObjectCommands::actnExpandDiscExecute() { ConvertSelectedDiscs(TDiscConversion::Expand); }

// Converts the selected discs in one run, then gives each converted disc its new icon and shows
// the first selected object again. Squash and expand differ here only in the conversion passed on.
void TObjectCommands::ConvertSelectedDiscs(TDiscConversion conversion) {
  TObjectTree& rTree = FrHost.ObjectTree();
  const std::vector<TMyTreeNode*> aSelected = rTree.SelectedNodes();
  // One refusal for the whole selection on a card that must not be written.
  TExplorerContext& rContext = FrHost.Context();
  // An empty selection is tested first, so it ends the command before the card is checked.
  if (aSelected.empty() || !rContext.Zelto().CheckWritable()) return;
  std::vector<PRZelto_CatalogueEntry> aEntries;
  // Nodes without an entry add a null pointer instead of being left out, so aEntries keeps the
  // order and length of the selection.
  for (const TMyTreeNode* pNode : aSelected) aEntries.push_back(pNode->Data());

  const TRDiscConversionRun rRun =
      ConvertDiscObjects(rContext.Zelto(), aEntries, conversion, rContext.Progress(), rContext.Messages());

  // The entries changed in place; their nodes show the icon of the new form. The
  // nodes are looked up again: the progress dialog let the window run meanwhile.
  std::unordered_set<PRZelto_CatalogueEntry> aConverted;
  // The outcome at i belongs to the entry at i: with outcomes Converted and then another value,
  // only aEntries[0] enters the set.
  for (std::size_t i = 0; i < aEntries.size(); ++i)
    if (rRun.aOutcomes[i] == TDiscConversionOutcome::Converted) aConverted.insert(aEntries[i]);
  // One walk over the tree, not a search per disc.
  if (!aConverted.empty())
    for (QTreeWidgetItemIterator it(&rTree); *it; ++it) {
      // The cast relies on every item of the tree being a TMyTreeNode.
      auto* pNode = static_cast<TMyTreeNode*>(*it);
      // The pointers in the set are only compared; the icon is made from the node's own entry. The
      // null test comes first because EntryIcon is given the entry itself.
      if (pNode->Data() && aConverted.count(pNode->Data())) pNode->setIcon(0, rTree.EntryIcon(*pNode->Data()));
    }
  const std::vector<TMyTreeNode*> aNow = rTree.SelectedNodes();
  // With nothing selected any more, the null entry makes the host show an empty pane.
  const PRZelto_CatalogueEntry pFirst = aNow.empty() ? nullptr : aNow.front()->Data();
  FrHost.ShowObject(pFirst);
  FrHost.ShowCardState();
}

// --- backup -----------------------------------------------------------------------------

void TObjectCommands::actnBackupZeltoExecute() {
  // The time is read once and serves both the proposed file name and the time text of the backup,
  // so a dialog left open past midnight cannot make them differ. FfnNow, when set, supplies it in
  // place of the system clock.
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

  // Whether the index file exists is looked up after the dialog and before BackupZelto starts, so
  // a file that the backup itself creates does not count as an existing one.
  TExplorerContext& rContext = FrHost.Context();
  // The store reports how it went: done, cancelled (never as done) or incomplete. The
  // dialog has asked before an existing index file is replaced; its images go with it.
  BackupZelto(rContext.Zelto(), QDir::toNativeSeparators(strPath).toStdString(),
              QLocale().toString(now, QLocale::ShortFormat).toStdString(), QFileInfo::exists(strPath),
              rContext.Progress(), rContext.Messages());
  FrHost.ShowCardState();
}
