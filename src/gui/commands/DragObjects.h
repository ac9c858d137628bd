#pragma once
// Objects dragged out of the tree as files: the names they get in the drag's folder.
// The drag itself is made by TObjectCommands::MakeDragMimeData.

#include <QSet>
#include <QString>
#include <memory>
#include <string>

class QTemporaryDir;
class TUserMessages;

// The file name a dragged object gets: Save's proposed name made safe on any PC, with
// the extension; a name already in aTaken (ignoring case) gets " (2)", " (3)"... before
// the extension. The name chosen joins aTaken.
QString DragFileName(const QString& strProposed, const QString& strExt, QSet<QString>& aTaken);

// A new private folder for the files of one drag out, or null after an error that
// names what was dragged (strWhat: "files", "objects").
std::unique_ptr<QTemporaryDir> NewDragFolder(TUserMessages& rMessages, const std::string& strWhat);
