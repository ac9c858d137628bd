/*
 * Writes the current object to an image file and starts the configured emulator on it. The click
 * handler gets the image first, then builds the arguments from the options, then launches the
 * program detached. Failures of the launch come back as text, with an empty string for success, so
 * only the handler shows a message.
 */
#include "gui/commands/OpenInEmulator.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "core/emulator/EmulatorFile.h"
#include "gui/commands/ObjectCommands.h"
#include "gui/shell/CoreText.h"
#include "gui/view/ObjectTree.h"

QStringList EmulatorArguments(const QString& strOptions, const QString& strImage) {
  if (strOptions.isEmpty()) return {strImage};
  static const QRegularExpression kMarker(QStringLiteral("\\$img\\$"), QRegularExpression::CaseInsensitiveOption);
  // Splitting comes before the replacement, so spaces or quotes in the image's path are never
  // parsed as separators.
  QStringList aArguments = QProcess::splitCommand(strOptions);
  // A lambda replacement keeps "\1" or "$" in a path from being read as references.
  for (QString& strArgument : aArguments) {
    QString strDone;
    qsizetype intFrom = 0;
    // Copies the text between markers and puts the path in place of each one. With "-disc=$IMG$"
    // and "/tmp/a.img", the first six characters are kept and the result is "-disc=/tmp/a.img". An
    // argument without a marker comes out unchanged.
    for (auto it = kMarker.globalMatch(strArgument); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      strDone += strArgument.mid(intFrom, m.capturedStart() - intFrom) + strImage;
      intFrom = m.capturedEnd();
    }
    strArgument = strDone + strArgument.mid(intFrom);
  }
  return aArguments;
}

QString EmulatorWorkingFolder(const QString& strEmulatorPath) { return QFileInfo(strEmulatorPath).absolutePath(); }

QString StartEmulator(const QString& strEmulatorPath, const QStringList& aArguments) {
  const QString strFolder = EmulatorWorkingFolder(strEmulatorPath);
  QString strReason;
  // The folder is tested before the file, so the message names the outermost part that is missing.
  if (!QFileInfo(strFolder).isDir())
    strReason = QStringLiteral("Path '") + strFolder + QStringLiteral("' not found");
  else if (!QFileInfo::exists(strEmulatorPath))
    strReason = QStringLiteral("File '") + strEmulatorPath + QStringLiteral("' not found");
  else {
    QProcess process;
    process.setProgram(strEmulatorPath);
    process.setArguments(aArguments);
    process.setWorkingDirectory(strFolder);
    // The emulator outlives this call and must not share the explorer's standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached()) return {};
    strReason = process.errorString();
    if (strReason.isEmpty()) strReason = QStringLiteral("The program could not be started");
  }
  return QStringLiteral("Could not open the emulator - ") + strReason +
         QStringLiteral(".\n\nPlease check the Emulator-entry in the settings.");
}

void TObjectCommands::mnuPopupOpenInEmulatorClick() {
  const TMyTreeNode* pNode = FrHost.ObjectTree().CurrentNode();
  if (!pNode || !pNode->Data()) return;
  TExplorerContext& rContext = FrHost.Context();
  // An empty temporary folder: the system's.
  const std::string strImage = zelto::MakeEmulatorImage(rContext.Zelto(), *pNode->Data(), {}, rContext.Messages());
  // Reading moves the cache window, which the zoomed bar shows.
  FrHost.ShowCardState();
  // Without an image there is nothing to start; the message sink was already handed to the call
  // that makes it.
  if (strImage.empty()) return;
  const QString strEmulator = QString::fromStdString(rContext.objSettings.strEmulatorPath());
  const QString strMessage =
      StartEmulator(strEmulator, EmulatorArguments(QString::fromStdString(rContext.objSettings.strEmulatorCLO()),
                                                   QString::fromStdString(strImage)));
  if (!strMessage.isEmpty()) rContext.Messages().Error(strMessage.toStdString());
}
