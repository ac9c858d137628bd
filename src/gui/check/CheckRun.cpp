/*
 * Gives the check dialogs a guarded way to run a step under the shared progress, and a save dialog
 * for the catalogue backup. AskBackupPath takes its folder from BackupFolder and only returns a
 * path; it writes nothing itself.
 */
#include "gui/check/CheckRun.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/check/CatalogueArea.h"
#include "gui/commands/FileDialogs.h"
#include "gui/shell/ExplorerContext.h"

namespace zelto::gui {

bool RunWithProgress(TExplorerContext& rContext, const std::string& strText, const std::function<void()>& fnStep,
                     bool lCancellable) {
  // Callers that ignore this result rely on their own result variable, which keeps its starting
  // value when the step does not run.
  if (rContext.lOperationRunning()) return false;
  TProgress& rProgress = rContext.Progress();
  rProgress.Start(strText, lCancellable, lCancellable);
  rProgress.UpdateProgress(0.0f, {});
  try {
    fnStep();
  } catch (...) {
    // Finish has to run on an exception too, or the progress would stay started. The exception
    // then goes on to the caller.
    rProgress.Finish();
    throw;
  }
  rProgress.Finish();
  return true;
}

QString BackupFolder(const std::string& strCardPath) {
  // Beside a card image, else in the documents folder, else at home: always a folder
  // that exists, so the dialog opens where the name says.
  const QFileInfo card(QString::fromStdString(strCardPath));
  // A path that is not a regular file, such as a drive, fails isFile() and falls through to the
  // documents folder.
  if (!strCardPath.empty() && card.isFile() && card.absoluteDir().exists()) return card.absolutePath();
  const QString strDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!strDocuments.isEmpty() && QFileInfo(strDocuments).isDir()) return strDocuments;
  return QDir::homePath();
}

QString AskBackupPath(TFileDialogs& rDialogs, const std::string& strCardPath) {
  const QString strDocuments = BackupFolder(strCardPath);
  TRFileDialogSetup rSetup;
  rSetup.strTitle = QStringLiteral("Save the card's catalogue backup as...");
  rSetup.strFilter = QStringLiteral("Catalogue backups (*.bin)|*.bin|All files (*.*)|*.*");
  rSetup.intFilterIndex = 1;
  rSetup.strDefaultExt = QStringLiteral("bin");
  // The proposal is a full path, so it sets both the folder and the file name in the dialog.
  rSetup.strFileName = QString::fromStdString(zelto::FreeBackupPath(strDocuments.toStdString()).string());
  return rDialogs.SaveFileName(rSetup);
}

}  // namespace zelto::gui
