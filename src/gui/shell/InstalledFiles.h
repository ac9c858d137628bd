#pragma once

#include <QIcon>
#include <QString>

// Where the program's own files (imgs/) are: beside the executable in a build
// folder or an unpacked archive, or under ../share/zeltoexplorer after
// `cmake --install` or the Debian package. The first that holds imgs/ wins;
// without either it is the executable's folder, so a missing bitmap is reported
// as it always was.
QString ProgramFilesFolder(const QString& strExeFolder);

// The application icon: the desktop theme's "zeltoexplorer" when installed, else
// the bitmaps in imgs/app.
QIcon ApplicationIcon(const QString& strProgramFolder);
