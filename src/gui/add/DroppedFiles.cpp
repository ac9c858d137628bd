#include "gui/add/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

QStringList DroppedLocalFiles(const QMimeData* pMime) {
  QStringList aPaths;
  if (!pMime || !pMime->hasUrls()) return aPaths;
  // toLocalFile decodes %20 and the like.
  for (const QUrl& rUrl : pMime->urls())
    if (rUrl.isLocalFile()) aPaths.append(rUrl.toLocalFile());
  return aPaths;
}
