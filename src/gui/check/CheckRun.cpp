#include "gui/check/CheckRun.h"

#include <QStandardPaths>

#include "core/check/CatalogueArea.h"
#include "gui/commands/FileDialogs.h"
#include "gui/shell/ExplorerContext.h"

namespace zelto::gui {

bool RunWithProgress(TExplorerContext& rContext, const std::string& strText, const std::function<void()>& fnStep,
                     bool lCancellable) {
  if (rContext.lOperationRunning()) return false;
  TProgress& rProgress = rContext.Progress();
  rProgress.Start(strText, lCancellable, lCancellable);
  rProgress.UpdateProgress(0.0f, {});
  try {
    fnStep();
  } catch (...) {
    rProgress.Finish();
    throw;
  }
  rProgress.Finish();
  return true;
}

QString AskBackupPath(TFileDialogs& rDialogs) {
  const QString strDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  TRFileDialogSetup rSetup;
  rSetup.strTitle = QStringLiteral("Save the card's catalogue backup as...");
  rSetup.strFilter = QStringLiteral("Catalogue backups (*.bin)|*.bin|All files (*.*)|*.*");
  rSetup.intFilterIndex = 1;
  rSetup.strDefaultExt = QStringLiteral("bin");
  rSetup.strFileName = QString::fromStdString(zelto::FreeBackupPath(strDocuments.toStdString()).string());
  return rDialogs.SaveFileName(rSetup);
}

}  // namespace zelto::gui
