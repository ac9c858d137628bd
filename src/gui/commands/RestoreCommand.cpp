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
  // The end message comes from the store and from what the import really wrote.
  RestoreZelto(rContext.Zelto(), rContext.objSettings, QDir::toNativeSeparators(strPath).toStdString(),
               TRestoreFormat::AsSettings, aAddList, rContext.Messages(), rContext.Progress(),
               [this](TAddList& aList) { return ShowAddDialog(aList); });
  // A format, even a failed one or one followed by Cancel in the dialog, replaced the
  // entries that the tree points to: the tree is always built anew.
  FrHost.RebuildTree();
  FrHost.ShowCardState();
}
