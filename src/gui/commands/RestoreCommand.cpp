// Tools, "Restore Zelto...": a backup's objects written back through the add dialog,
// after a format when the user wants or needs one.

#include <QDir>

#include "core/commands/Restore.h"
#include "gui/commands/ObjectCommands.h"

void TObjectCommands::actnRestoreZeltoExecute() {
  if (FlAdding) return;
  TRFileDialogSetup rSetup;
  rSetup.strTitle = QStringLiteral("Restore Zelto from...");
  rSetup.strFilter = QStringLiteral("ZeltoExplorer Backupfiles (*.txt)|*.txt|All files (*.*)|*.*");
  rSetup.intFilterIndex = 1;
  const QString strPath = FileDialogs().OpenFileName(rSetup);
  if (strPath.isEmpty()) return;

  TExplorerContext& rContext = FrHost.Context();
  TAddList aAddList;
  bool lShown = false;
  // The end message comes from the store and from what the import really wrote; the
  // window shows the card as it is before that message comes up.
  RestoreZelto(rContext.Zelto(), rContext.objSettings, QDir::toNativeSeparators(strPath).toStdString(),
               TRestoreFormat::AsSettings, aAddList, rContext.Messages(), rContext.Progress(),
               [this, &rContext, &lShown](TAddList& aList) {
                 // A format just emptied the card: the tree lets go of the old entries.
                 if (rContext.Zelto().aCatalogue().empty()) FrHost.RebuildTree();
                 std::optional<zelto::TImportResult> rResult = ShowAddDialog(aList);
                 FrHost.RebuildTree();
                 FrHost.ShowCardState();
                 lShown = true;
                 return rResult;
               });
  if (lShown) return;
  // A format, even a failed one, replaced the entries that the tree points to: the
  // tree is always built anew.
  FrHost.RebuildTree();
  FrHost.ShowCardState();
}
