#include "gui/card/ObjectIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

bool TObjectIconList::LoadObjectIcons(const QString& strExeFolder) {
  const QDir imgs(QDir(strExeFolder).filePath("imgs"));
  for (const TRObjectIconFile& row : kObjectIconFiles) {
    const QString strKey = QString::fromLatin1(row.strKey.data(), static_cast<qsizetype>(row.strKey.size()));
    const QString strFile = QString::fromLatin1(row.strFilename.data(), static_cast<qsizetype>(row.strFilename.size()));
    if (!AddObjectIcon(strKey, imgs.filePath(strFile))) return false;
  }
  return true;
}

bool TObjectIconList::AddObjectIcon(const QString& strKey, const QString& strFilename) {
  const QFileInfo info(strFilename);
  if (!info.isFile()) return false;
  QImage image(info.absoluteFilePath(), "BMP");
  // A file that is there but no bitmap ends the loading like a missing one.
  if (image.isNull()) return false;
  // Drawn as they are, without masks, at the list's size.
  if (image.size() != QSize(kWidth, kHeight))
    image = image.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const QImage imgPlain = image.convertToFormat(QImage::Format_RGB32);
  const QPixmap pixmap = QPixmap::fromImage(imgPlain);
  FaPixmaps.append(pixmap);
  // A screen scaled by two gets every pixel doubled, crisp, instead of a blurred
  // enlargement.
  QPixmap pixmapDouble =
      QPixmap::fromImage(imgPlain.scaled(2 * kWidth, 2 * kHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  pixmapDouble.setDevicePixelRatio(2.0);
  QIcon icon(pixmap);
  icon.addPixmap(pixmapDouble);
  FaIcons.append(icon);
  strlstObjectKinds.Add(strKey.toStdString());
  return true;
}

int TObjectIconList::GetObjectIconIndex(const QString& strKey) const {
  return strlstObjectKinds.GetObjectIconIndex(strKey.toStdString());
}

QIcon TObjectIconList::Icon(int intIndex) const {
  if (intIndex < 0 || intIndex >= FaIcons.size()) return {};
  return FaIcons.at(intIndex);
}
