/*
 * Turns a command's dialog setup into a Qt file dialog and gives back the chosen path, or an empty
 * result when the user cancels. The filter text first becomes a list of Qt name filters in the
 * same order, so an index counted from 1 still points at its pair. For a save, the filter chosen
 * in the closed dialog then decides the extension of the returned path. The four dialog methods
 * share the last folder, which an accepted dialog updates and a cancelled one leaves alone.
 */
#include "gui/commands/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

// Takes the parts two by two, so "DFS|*.ssd;*.dsd" gives the one entry "DFS (*.ssd *.dsd)". A last
// label without a pattern is dropped, and an empty text gives an empty list.
QStringList QtNameFilters(const QString& strFilter) {
  const QStringList aParts = strFilter.split(QLatin1Char('|'));
  QStringList aFilters;
  for (qsizetype i = 0; i + 1 < aParts.size(); i += 2) {
    const QString& strLabel = aParts[i];
    QString strPatterns = aParts[i + 1];
    strPatterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // "*.*" means every file, also one without an extension.
    if (strPatterns.trimmed() == QLatin1String("*.*")) strPatterns = QStringLiteral("*");
    // Qt takes the patterns from the parentheses at the end of the label; a label
    // that already shows them (in any case) is kept as the user reads it.
    static const QRegularExpression reShown(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = reShown.match(strLabel);
    // The label is compared with the pattern as written, so "Objects (*.bin)" with "*.BIN" stays
    // unchanged. "All files (*.*)" with "*.*" matches too, but is rebuilt as "All files (*)"
    // because its pattern has become "*".
    if (match.hasMatch() && match.captured(1).compare(aParts[i + 1], Qt::CaseInsensitive) == 0 &&
        strPatterns != QLatin1String("*"))
      aFilters.append(strLabel);
    else
      aFilters.append(strLabel.left(match.hasMatch() ? match.capturedStart() : strLabel.size()).trimmed() +
                      QStringLiteral(" (") + strPatterns + QLatin1Char(')'));
  }
  return aFilters;
}

QString WithFilterExtension(const QString& strPath, const QString& strNameFilter) {
  // Takes the first pattern after a parenthesis: "DFS (*.SSD *.DSD)" captures "SSD". The capture
  // excludes "*" and "?", so "(*)" and "(*.*)" give no match and the path stays as it is.
  static const QRegularExpression reFirst(QStringLiteral("\\(\\s*\\*\\.([^\\s()*?]+)"));
  const QRegularExpressionMatch match = reFirst.match(strNameFilter);
  if (!match.hasMatch()) return strPath;
  return WithExtension(strPath, match.captured(1).toLower());
}

QString WithExtension(const QString& strPath, const QString& strExt) {
  if (strPath.isEmpty() || strExt.isEmpty()) return strPath;
  const QString strDotted = QLatin1Char('.') + strExt;
  // The extension is appended and never replaces another: "A.DSD" with "ssd" becomes "A.DSD.ssd".
  return strPath.endsWith(strDotted, Qt::CaseInsensitive) ? strPath : strPath + strDotted;
}

QString TQtFileDialogs::SaveFileName(const TRFileDialogSetup& rSetup) {
  QFileDialog dialog(FpParent, rSetup.strTitle, FstrLastFolder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  const QStringList aFilters = QtNameFilters(rSetup.strFilter);
  dialog.setNameFilters(aFilters);
  // Index 2 selects aFilters[1]; an index outside the list leaves the dialog's own choice.
  if (rSetup.intFilterIndex >= 1 && rSetup.intFilterIndex <= aFilters.size())
    dialog.selectNameFilter(aFilters[rSetup.intFilterIndex - 1]);
  dialog.setDefaultSuffix(rSetup.strDefaultExt);
  dialog.selectFile(rSetup.strFileName);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // The filter is read after the dialog closes, so the user's last choice counts and not the index
  // of the setup.
  const QString strPath = WithFilterExtension(dialog.selectedFiles().constFirst(), dialog.selectedNameFilter());
  FstrLastFolder = QFileInfo(strPath).absolutePath();
  return strPath;
}

QString TQtFileDialogs::OpenFileName(const TRFileDialogSetup& rSetup) {
  QFileDialog dialog(FpParent, rSetup.strTitle, FstrLastFolder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList aFilters = QtNameFilters(rSetup.strFilter);
  dialog.setNameFilters(aFilters);
  if (rSetup.intFilterIndex >= 1 && rSetup.intFilterIndex <= aFilters.size())
    dialog.selectNameFilter(aFilters[rSetup.intFilterIndex - 1]);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString strPath = dialog.selectedFiles().constFirst();
  FstrLastFolder = QFileInfo(strPath).absolutePath();
  return strPath;
}

QStringList TQtFileDialogs::OpenFileNames(const TRFileDialogSetup& rSetup) {
  const QStringList aPaths = QFileDialog::getOpenFileNames(FpParent, rSetup.strTitle, FstrLastFolder,
                                                           QtNameFilters(rSetup.strFilter).join(QStringLiteral(";;")));
  // The files come from one folder, so the first path is enough to remember it.
  if (!aPaths.isEmpty()) FstrLastFolder = QFileInfo(aPaths.constFirst()).absolutePath();
  return aPaths;
}

QString TQtFileDialogs::FolderName(const TRFileDialogSetup& rSetup) {
  const QString strFolder = QFileDialog::getExistingDirectory(FpParent, rSetup.strTitle, FstrLastFolder);
  if (!strFolder.isEmpty()) FstrLastFolder = strFolder;
  return strFolder;
}
