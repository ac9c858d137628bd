#pragma once
// What a drop from a file manager names: its local files, in the order given. Other
// URLs and plain text are not files.

#include <QStringList>
#include <functional>

class QDropEvent;
class QEvent;
class QMimeData;
class QObject;

QStringList DroppedLocalFiles(const QMimeData* pMime);

// The event as a drag entering or moving over a pane, or a drop; null for any other.
QDropEvent* DragOrDrop(QEvent* pEvent);

// A drag of local files over a pane (enter, move or drop): refused while fnAllowed
// says no; otherwise taken as a copy (a move would tell the file manager to delete its
// files), and on the drop fnDrop runs once the file manager's drop has ended (it waits
// for it), if still allowed then. False, the event untouched, when it names no local
// files.
bool TakeFileDrop(QDropEvent& rEvent, QObject* pContext, const std::function<bool()>& fnAllowed,
                  const std::function<void(const QStringList&)>& fnDrop);
