#include "gui/shell/CoreText.h"

#include <QStringDecoder>

QString FromCoreText(const std::string& strText) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString strDecoded = decoder.decode(QByteArrayView(strText.data(), static_cast<qsizetype>(strText.size())));
  if (!decoder.hasError()) return strDecoded;
  return FromLatin1(strText);
}
