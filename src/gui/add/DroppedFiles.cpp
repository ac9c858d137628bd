/*
 * Recognises drag and drop events that carry local files and hands their paths to a callback.
 * DragOrDrop narrows a general event to one that TakeFileDrop can answer, and TakeFileDrop gets
 * the paths from DroppedLocalFiles.
 */
#include "gui/add/DroppedFiles.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

QStringList DroppedLocalFiles(const QMimeData* pMime) {
  QStringList aPaths;
  if (!pMime || !pMime->hasUrls()) return aPaths;
  // toLocalFile decodes %20 and the like.
  for (const QUrl& rUrl : pMime->urls())
    if (rUrl.isLocalFile()) aPaths.append(rUrl.toLocalFile());
  return aPaths;
}

QDropEvent* DragOrDrop(QEvent* pEvent) {
  const QEvent::Type type = pEvent->type();
  // In Qt the enter and move events derive from QDropEvent, so the cast below holds for these
  // three types; a drag leave event does not.
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return nullptr;
  return static_cast<QDropEvent*>(pEvent);
}

bool TakeFileDrop(QDropEvent& rEvent, QObject* pContext, const std::function<bool()>& fnAllowed,
                  const std::function<void(const QStringList&)>& fnDrop) {
  const QStringList aPaths = DroppedLocalFiles(rEvent.mimeData());
  if (aPaths.isEmpty()) return false;
  if (!fnAllowed()) {
    rEvent.ignore();
    // A refused drag still counts as handled, so the result is true here too.
    return true;
  }
  rEvent.setDropAction(Qt::CopyAction);
  rEvent.accept();
  // The lambda keeps copies because the event and its data are gone when it runs. If pContext is
  // destroyed first, Qt drops the call.
  if (rEvent.type() == QEvent::Drop)
    QTimer::singleShot(0, pContext, [fnAllowed, fnDrop, aPaths] {
      // The answer may have changed since the drop, so it is asked for again.
      if (fnAllowed()) fnDrop(aPaths);
    });
  return true;
}
