#pragma once
// The top bar of the main window: the group box grpbxMMCInfo with the usage bar
// (pnlMMCBlockUsage framing the picture imgMMCBlockUsage) and the cache indicator
// pnlCacheStatus. It only paints what the core's usage-bar geometry gives it.

#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QLabel>

#include "core/view/UsageBar.h"

class QFrame;

// A label that reports a left click.
class TClickLabel final : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
};

class TUsageBarPanel final : public QGroupBox {
  Q_OBJECT

 public:
  explicit TUsageBarPanel(QWidget* pParent = nullptr);

  // The size the bar's picture is drawn at: the panel less 2 pixels on each side.
  QSize BarSize() const;
  void ShowBar(const TRUsageBarPicture& rPicture);
  void ShowCacheState(const TRCacheIndicator& rState);

  QColor ColourOf(TBarColour colour) const;
  const QImage& BarImage() const { return FimgBar; }

  QFrame* pnlMMCBlockUsage;
  TClickLabel* imgMMCBlockUsage;
  TClickLabel* pnlCacheStatus;

 signals:
  void imgMMCBlockUsageClick();
  void pnlCacheStatusClick();
  // The bar changed its size and wants to be drawn again.
  void BarResized();

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  QImage FimgBar;
  bool FlCacheStateShown = false;
  QColor FcolCacheShown;
};
