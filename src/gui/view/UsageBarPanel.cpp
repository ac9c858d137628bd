/*
 * Paints the usage bar and the cache indicator from pictures and states handed in by the caller,
 * and passes clicks on as signals. A resize of the bar's frame only emits BarResized; the bar
 * keeps its old picture until ShowBar is called again with rectangles, which are painted unscaled
 * and so must fit the current BarSize.
 */
#include "gui/view/UsageBarPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "gui/shell/CoreText.h"

void TClickLabel::mouseReleaseEvent(QMouseEvent* pEvent) {
  // Releasing the button outside the label cancels the click.
  if (pEvent->button() == Qt::LeftButton && rect().contains(pEvent->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(pEvent);
}

TUsageBarPanel::TUsageBarPanel(QWidget* pParent) : QGroupBox(QStringLiteral(" MMC-Usage"), pParent) {
  setObjectName(QStringLiteral("grpbxMMCInfo"));

  pnlMMCBlockUsage = new QFrame(this);
  pnlMMCBlockUsage->setObjectName(QStringLiteral("pnlMMCBlockUsage"));
  pnlMMCBlockUsage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlMMCBlockUsage->setLineWidth(1);
  // 16 pixels, or as tall as a line of text when fonts are larger.
  pnlMMCBlockUsage->setFixedHeight(std::max(16, fontMetrics().height()));
  pnlMMCBlockUsage->setMinimumWidth(40);
  // The resize event goes to the frame, not to this panel, so a filter is needed to see it.
  pnlMMCBlockUsage->installEventFilter(this);

  imgMMCBlockUsage = new TClickLabel(pnlMMCBlockUsage);
  imgMMCBlockUsage->setObjectName(QStringLiteral("imgMMCBlockUsage"));
  // No layout manages the picture; this offset and the 4 pixels taken off in BarSize leave an even
  // 2 pixel border.
  imgMMCBlockUsage->move(2, 2);
  connect(imgMMCBlockUsage, &TClickLabel::clicked, this, &TUsageBarPanel::imgMMCBlockUsageClick);

  pnlCacheStatus = new TClickLabel(QStringLiteral("CACHE"), this);
  pnlCacheStatus->setObjectName(QStringLiteral("pnlCacheStatus"));
  pnlCacheStatus->setAlignment(Qt::AlignCenter);
  pnlCacheStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Without this the label would not paint the Window colour that ShowCacheState sets.
  pnlCacheStatus->setAutoFillBackground(true);
  // 10 pixels at 96 dots per inch, growing with the font resolution.
  QFont small = pnlCacheStatus->font();
  small.setPointSizeF(7.5);
  small.setBold(true);
  pnlCacheStatus->setFont(small);
  const QFontMetrics metrics(small);
  pnlCacheStatus->setFixedSize(std::max(42, metrics.horizontalAdvance(pnlCacheStatus->text()) + 8),
                               std::max(16, metrics.height() + 2));
  connect(pnlCacheStatus, &TClickLabel::clicked, this, &TUsageBarPanel::pnlCacheStatusClick);

  auto* pLayout = new QHBoxLayout(this);
  pLayout->setContentsMargins(8, 0, 8, 4);
  // 40 pixels at the system's usual font; the title and the bar decide when larger.
  setMinimumHeight(40);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  pLayout->setSpacing(8);
  // The stretch of 1 gives the bar all the width that the fixed-size indicator leaves.
  pLayout->addWidget(pnlMMCBlockUsage, 1, Qt::AlignVCenter);
  pLayout->addWidget(pnlCacheStatus, 0, Qt::AlignVCenter);
}

QSize TUsageBarPanel::BarSize() const {
  // A frame of 200 by 16 gives 196 by 12; a frame under 4 pixels gives 0, not a negative size.
  return {std::max(pnlMMCBlockUsage->width() - 4, 0), std::max(pnlMMCBlockUsage->height() - 4, 0)};
}

QColor TUsageBarPanel::ColourOf(TBarColour colour) const {
  switch (colour) {
    // The system colours of scroll-bar tracks and of highlighted items.
    case TBarColour::Background:
      return palette().color(QPalette::Active, QPalette::Midlight);
    case TBarColour::Highlight:
      return palette().color(QPalette::Active, QPalette::Highlight);
    case TBarColour::CacheDirty:
      return QColor(255, 0, 0);
    case TBarColour::CacheClean:
      return QColor(0, 128, 0);
  }
  // Reached only by a value outside the enum; the colour is then invalid.
  return {};
}

void TUsageBarPanel::ShowBar(const TRUsageBarPicture& rPicture) {
  const QSize size = BarSize();
  FimgBar = QImage(size, QImage::Format_RGB32);
  FimgBar.fill(ColourOf(TBarColour::Background));
  {
    QPainter painter(&FimgBar);
    for (const TRBarRect& r : rPicture.aRects)
      painter.fillRect(QRect(r.intLeft, r.intTop, r.intWidth, r.intHeight), ColourOf(r.colour));
  }
  // Resizes only the picture, not the frame, so drawing does not set off another BarResized.
  imgMMCBlockUsage->resize(size);
  imgMMCBlockUsage->setPixmap(QPixmap::fromImage(FimgBar));
  const QString strHint = FromCoreText(rPicture.strHint);
  pnlMMCBlockUsage->setToolTip(strHint);
  imgMMCBlockUsage->setToolTip(strHint);
  // Without a caption the previous title stays.
  if (rPicture.strCaption) setTitle(FromCoreText(*rPicture.strCaption));
}

void TUsageBarPanel::ShowCacheState(const TRCacheIndicator& rState) {
  // Long operations ask at every step; only a change is drawn.
  const QString strHint = FromCoreText(rState.strHint);
  // The flag forces the first call through, when no colour has been stored yet. A changed hint
  // alone is also enough to redraw.
  if (FlCacheStateShown && FcolCacheShown == ColourOf(rState.colour) && pnlCacheStatus->toolTip() == strHint) return;
  FlCacheStateShown = true;
  FcolCacheShown = ColourOf(rState.colour);
  QPalette palette = pnlCacheStatus->palette();
  palette.setColor(QPalette::Window, ColourOf(rState.colour));
  // The caption in the system window colour.
  palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Base));
  pnlCacheStatus->setPalette(palette);
  pnlCacheStatus->setToolTip(strHint);
}

bool TUsageBarPanel::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // The event is only observed; it still goes on to the base class and the frame.
  if (pWatched == pnlMMCBlockUsage && pEvent->type() == QEvent::Resize) emit BarResized();
  return QGroupBox::eventFilter(pWatched, pEvent);
}
