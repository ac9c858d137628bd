#include "gui/shell/InstalledFiles.h"

#include <QDir>
#include <QFileInfo>

QString ProgramFilesFolder(const QString& strExeFolder) {
  const QDir exe(strExeFolder);
  if (QFileInfo(exe.filePath(QStringLiteral("imgs"))).isDir()) return strExeFolder;
  const QString strShared = QDir::cleanPath(exe.filePath(QStringLiteral("../share/zeltoexplorer")));
  if (QFileInfo(QDir(strShared).filePath(QStringLiteral("imgs"))).isDir()) return strShared;
  return strExeFolder;
}

QIcon ApplicationIcon(const QString& strProgramFolder) {
  QIcon fallback;
  const QDir app(QDir(strProgramFolder).filePath(QStringLiteral("imgs/app")));
  for (int intSize : {16, 24, 32, 48, 64, 128, 256}) {
    const QString strFile = app.filePath(QStringLiteral("zeltoexplorer-%1.png").arg(intSize));
    if (QFileInfo::exists(strFile)) fallback.addFile(strFile, QSize(intSize, intSize));
  }
  return QIcon::fromTheme(QStringLiteral("zeltoexplorer"), fallback);
}
