#pragma once
// The object icon list (imglstObjectIcons) with its kind keys (strlstObjectKinds):
// the thirteen bitmaps from the folder imgs beside the executable.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include "core/card/GlobalStuffIcons.h"

class TObjectIconList {
 public:
  static constexpr int kWidth = 12;
  static constexpr int kHeight = 14;

  virtual ~TObjectIconList() = default;

  // Fills the lists from strExeFolder/imgs in index order, stopping at the first
  // file that is missing or unreadable; true when all thirteen loaded.
  bool LoadObjectIcons(const QString& strExeFolder);
  // Loads one bitmap and registers its key; false when the file is missing.
  bool AddObjectIcon(const QString& strKey, const QString& strFilename);

  int GetObjectIconIndex(const QString& strKey) const;
  int GetCatEntryIconIndex(const TRZelto_CatalogueEntry& rEntry) const {
    return strlstObjectKinds.GetCatEntryIconIndex(rEntry);
  }

  int Count() const { return static_cast<int>(FaIcons.size()); }
  // The image at intIndex, or a null icon outside the list.
  QIcon Icon(int intIndex) const;
  const QPixmap& Pixmap(int intIndex) const { return FaPixmaps.at(intIndex); }
  const TObjectKinds& Kinds() const { return strlstObjectKinds; }

 private:
  QList<QPixmap> FaPixmaps;
  QList<QIcon> FaIcons;  // the same images, ready for item views
  TObjectKinds strlstObjectKinds;
};
