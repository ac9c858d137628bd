#pragma once
// What a drop from a file manager names: its local files, in the order given. Other
// URLs and plain text are not files.

#include <QStringList>

class QMimeData;

QStringList DroppedLocalFiles(const QMimeData* pMime);
