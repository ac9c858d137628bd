#include "gui/shell/AboutSplash.h"

#include <QApplication>
#include <QBitmap>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

constexpr char kCredit[] = "(c) Orvan";

QLabel* MakeLabel(QWidget* pParent, const char* strName, const QRect& rGeometry, const QColor& colour) {
  auto* pLabel = new QLabel(pParent);
  pLabel->setObjectName(QString::fromLatin1(strName));
  pLabel->setGeometry(rGeometry);
  pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  pLabel->setWordWrap(true);
  pLabel->setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = pLabel->palette();
  palette.setColor(QPalette::WindowText, colour);
  pLabel->setPalette(palette);
  return pLabel;
}

}  // namespace

TfrmSplash::TfrmSplash(const QString& strImgsFolder, std::function<void(const QString&)> fnOpenUrl, QWidget* pParent)
    : QDialog(pParent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FfnOpenUrl(std::move(fnOpenUrl)),
      FstrHomepage(QStringLiteral(ZELTO_HOMEPAGE)) {
  setObjectName(QStringLiteral("frmSplash"));
  setFixedSize(357, 479);
  if (!FfnOpenUrl) FfnOpenUrl = [](const QString& strUrl) { QDesktopServices::openUrl(QUrl(strUrl)); };

  imgMMCCard = new QLabel(this);
  imgMMCCard->setObjectName(QStringLiteral("imgMMCCard"));
  const QPixmap picture(QDir(strImgsFolder).filePath(QStringLiteral("mmc_card.png")));
  imgMMCCard->setGeometry(0, 0, 358, 480);
  if (!picture.isNull()) {
    imgMMCCard->setPixmap(picture);
    imgMMCCard->resize(picture.size());
    // White is see-through, so that only the card shows.
    setMask(picture.createMaskFromColor(Qt::white, Qt::MaskInColor));
  }

  QFont small = font();
  small.setPixelSize(11);
  lblComments = MakeLabel(this, "lblComments", QRect(24, 328, 313, 90), Qt::red);
  lblNameLine1 = MakeLabel(this, "lblNameLine1", QRect(24, 424, 313, 14), QColor(192, 192, 192));
  lblNameLine2 = MakeLabel(this, "lblNameLine2", QRect(24, 440, 313, 14), QColor(192, 192, 192));
  lblNameLine1->setFont(small);
  lblNameLine2->setFont(small);
  lblNameLine2->setWordWrap(false);
  lblNameLine2->setCursor(Qt::PointingHandCursor);
  for (QWidget* pClickable : {static_cast<QWidget*>(imgMMCCard), static_cast<QWidget*>(lblComments),
                              static_cast<QWidget*>(lblNameLine1), static_cast<QWidget*>(lblNameLine2)})
    pClickable->installEventFilter(this);

  tmrCloseForm = new QTimer(this);
  tmrCloseForm->setObjectName(QStringLiteral("tmrCloseForm"));
  tmrCloseForm->setInterval(kCloseIntervalMs);
  connect(tmrCloseForm, &QTimer::timeout, this, &TfrmSplash::tmrCloseFormTimer);
  tmrCloseForm->start();
  FlMainWindowReady = false;
}

QString TfrmSplash::VersionLine() {
  // The project version that the build also writes into the Windows version resource.
  return QStringLiteral("ZeltoExplorer ") + QStringLiteral(ZELTO_VERSION);
}

QString TfrmSplash::CreditLine() const {
  // The address is the one the update check links to; without one only the credit shows.
  if (FstrHomepage.isEmpty()) return QString::fromLatin1(kCredit);
  return QString::fromLatin1(kCredit) + QStringLiteral("        ") + FstrHomepage;
}

void TfrmSplash::SetHomepage(const QString& strHomepage) {
  FstrHomepage = strHomepage;
  if (isVisible()) lblNameLine2->setText(CreditLine());
}

void TfrmSplash::showEvent(QShowEvent* pEvent) {
  lblNameLine1->setText(VersionLine());
  lblNameLine2->setText(CreditLine());
  lblComments->clear();
  if (const QScreen* pScreen = QApplication::primaryScreen())
    move(pScreen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(pEvent);
}

void TfrmSplash::CloseThisWindow() {
  if (!FlMainWindowReady) return;
  tmrCloseForm->stop();
  done(QDialog::Accepted);
}

void TfrmSplash::ShowAbout() {
  tmrCloseForm->stop();
  exec();
}

void TfrmSplash::lblNameLine2Click() {
  const QString strText = lblNameLine2->text();
  qsizetype intAt = strText.indexOf(QStringLiteral("http://"));
  if (intAt < 0) intAt = strText.indexOf(QStringLiteral("https://"));
  if (intAt < 0) return;
  FfnOpenUrl(strText.mid(intAt, 100));
}

bool TfrmSplash::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(pEvent)->button() == Qt::LeftButton) {
    if (pWatched == lblNameLine2)
      lblNameLine2Click();
    else
      CloseThisWindow();
    return true;
  }
  return QDialog::eventFilter(pWatched, pEvent);
}

void TfrmSplash::reject() {
  // Escape follows the same rule as a click.
  CloseThisWindow();
}
