/*
 * Reads the XML in one pass, counting element depth so that only direct children of the root are
 * taken, and the first of each name wins.
 */
#include "gui/update/UpdateDocument.h"

#include <QXmlStreamReader>

zelto::TRUpdateDocument UpdateDocumentFromXml(const QByteArray& aXml) {
  zelto::TRUpdateDocument rDocument;
  QXmlStreamReader xml(aXml);
  bool lHaveVersion = false;
  bool lHaveDate = false;
  int intDepth = 0;
  bool lSawRoot = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++intDepth;
      if (intDepth == 1) lSawRoot = true;
      if (intDepth != 2) continue;
      const QStringView name = xml.name();
      if (name == QLatin1String("currentversion") && !lHaveVersion) {
        rDocument.strCurrentVersion = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
        lHaveVersion = true;
        // readElementText has already consumed the end tag, so the depth drops from 2 to 1 here;
        // otherwise the next sibling would count as depth 3 and be skipped.
        --intDepth;
      } else if (name == QLatin1String("releasedate") && !lHaveDate) {
        rDocument.strReleaseDate = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
        lHaveDate = true;
        --intDepth;
      }
    } else if (xml.isEndElement()) {
      --intDepth;
    }
  }
  // The whole document must parse, not only the part before the two elements.
  rDocument.lLoaded = lSawRoot && !xml.hasError();
  // Texts read before an error are dropped as well.
  if (!rDocument.lLoaded) rDocument = {};
  return rDocument;
}
