#include "gui/shell/PleaseWait.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "gui/shell/CoreText.h"

namespace {

// The layout is drawn for 96 dots per inch; larger fonts scale all of it, so no text
// is cut and the main text never runs under the bar.
double FontScale(const QWidget& rWidget) { return std::max(1.0, rWidget.logicalDpiY() / 96.0); }

}  // namespace

TfrmWait::TfrmWait(QWidget* pParent)
    // A dialog without minimise, maximise or close box: Cancel is the way out.
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmWait"));
  setWindowTitle(QStringLiteral("ZeltoExplorer - please wait"));
  // From Start to Finish nothing else of the program takes input: no command can
  // pull the store from under the running operation.
  setWindowModality(Qt::ApplicationModal);

  lblWaitTxt = new QLabel(this);
  lblWaitTxt->setObjectName(QStringLiteral("lblWaitTxt"));
  lblWaitTxt->setAlignment(Qt::AlignCenter);
  lblWaitTxt->setWordWrap(true);

  prgrsWait = new QProgressBar(this);
  prgrsWait->setObjectName(QStringLiteral("prgrsWait"));
  prgrsWait->setRange(0, 100);
  prgrsWait->setTextVisible(false);

  lblExtrainfo = new QLabel(this);
  lblExtrainfo->setObjectName(QStringLiteral("lblExtrainfo"));

  btbtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btbtnCancel->setObjectName(QStringLiteral("btbtnCancel"));
  btbtnCancel->setAutoDefault(false);
  connect(btbtnCancel, &QPushButton::clicked, this, &TfrmWait::btbtnCancelClick);
  LayOut();
  // An activation that arrives once the window is hidden again is passed on.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* pWindow) {
    if (pWindow && pWindow == windowHandle() && !isVisible()) QTimer::singleShot(0, this, &TfrmWait::DropStaleKeyboard);
  });
}

void TfrmWait::LayOut() {
  const double fltScale = FontScale(*this);
  const auto Px = [fltScale](int intPixels) { return static_cast<int>(std::lround(intPixels * fltScale)); };
  const auto Place = [&Px](QWidget* pWidget, int intLeft, int intTop, int intWidth, int intHeight) {
    pWidget->setGeometry(Px(intLeft), Px(intTop), Px(intWidth), Px(intHeight));
  };
  // The caption must fit beside the title bar's own buttons and margins.
  const int intCaptionWidth = fontMetrics().horizontalAdvance(windowTitle()) + Px(96);
  const int intWidth = std::max(Px(257), intCaptionWidth);
  const int intInset = (intWidth - Px(241)) / 2;
  setFixedSize(intWidth, Px(109));
  Place(lblWaitTxt, 8, 8, 241, 33);
  Place(prgrsWait, 8, 40, 241, 16);
  Place(lblExtrainfo, 8, 64, 241, 16);
  Place(btbtnCancel, 91, 85, 75, 20);
  for (QWidget* pWidget : {static_cast<QWidget*>(lblWaitTxt), static_cast<QWidget*>(prgrsWait),
                           static_cast<QWidget*>(lblExtrainfo), static_cast<QWidget*>(btbtnCancel)})
    pWidget->move(pWidget->x() - Px(8) + intInset, pWidget->y());
  btbtnCancel->move((intWidth - btbtnCancel->width()) / 2, btbtnCancel->y());
}

void TfrmWait::Start(const std::string& strMainTxt, bool lCancelbuttonVisible, bool lShowProgressbarVisible) {
  lblExtrainfo->clear();
  FstrPendingExtra.clear();
  FlExtraPending = false;
  FtmStarted.start();
  lblWaitTxt->setText(FromCoreText(strMainTxt));
  prgrsWait->setValue(0);
  FlCancelPressed = false;
  btbtnCancel->setEnabled(true);
  btbtnCancel->setEnabled(lCancelbuttonVisible);
  prgrsWait->setVisible(lShowProgressbarVisible);
  FlPumpedSinceStart = false;
  const QScreen* pScreen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
  if (pScreen) move(pScreen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  show();
  raise();
  WaitUntilOnScreen();
  repaint();
}

void TfrmWait::WaitUntilOnScreen() {
  // A window manager maps and activates the dialog a little after show(). One hidden
  // before that is still mapped and given the keyboard once it is gone from the
  // program's view, and no key reaches the main window any more. So the dialog is on
  // screen, with the keyboard, before the operation can end (or the wait gives up).
  // Only an X11 window manager maps windows on its own time.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  QWindow* pWindow = windowHandle();
  QElapsedTimer tmWaited;
  tmWaited.start();
  const auto Settled = [pWindow] { return pWindow->isExposed() && QGuiApplication::focusWindow() == pWindow; };
  while (pWindow && isVisible() && !Settled() && tmWaited.elapsed() < kMaxWaitForScreenMs) {
    // Only the window system's news: no input, and no timer of the program runs early.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    if (!Settled()) QThread::msleep(2);
  }
}

bool TfrmWait::UpdateProgress(float fltPct, const std::string& strExtraTxt) {
  const bool lResult = FlCancelPressed;
  if (isVisible()) {
    const double fltClamped = fltPct <= 0.0f ? 0.0 : (fltPct >= 100.0f ? 100.0 : static_cast<double>(fltPct));
    // Halves go to the even neighbour: 50.5 shows 50, 51.5 shows 52.
    prgrsWait->setValue(static_cast<int>(std::nearbyint(fltClamped)));
    if (!strExtraTxt.empty()) {
      FstrPendingExtra = FromCoreText(strExtraTxt);
      FlExtraPending = true;
    }
  }
  if (!FlPumpedSinceStart || FtmLastPump.elapsed() >= FintPumpIntervalMs) Pump();
  return lResult;
}

void TfrmWait::ShowPendingExtra() {
  if (FlExtraPending && isVisible()) {
    lblExtrainfo->setText(FstrPendingExtra);
    lblExtrainfo->repaint();
  }
  FlExtraPending = false;
}

void TfrmWait::hideEvent(QHideEvent* pEvent) {
  QDialog::hideEvent(pEvent);
  // However the dialog went, the keyboard must not stay with it.
  if (!pEvent->spontaneous()) QTimer::singleShot(0, this, &TfrmWait::DropStaleKeyboard);
}

bool TfrmWait::event(QEvent* pEvent) {
  // A box raised during the run belongs to this dialog: the detail line names the
  // object in work before the box appears, whatever the pump interval.
  if (pEvent->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(pEvent)->child()->isWidgetType())
    ShowPendingExtra();
  return QDialog::event(pEvent);
}

void TfrmWait::Pump() {
  ShowPendingExtra();
  FlPumpedSinceStart = true;
  QApplication::processEvents();
  FtmLastPump.start();
}

std::uint32_t TfrmWait::Finish() {
  lblExtrainfo->clear();
  FlExtraPending = false;
  if (isVisible()) {
    hide();
    ReturnKeyboard(false);
  }
  return FtmStarted.isValid() ? static_cast<std::uint32_t>(FtmStarted.elapsed()) : 0;
}

void TfrmWait::ReturnKeyboard(bool lStillShown) {
  // The keyboard goes back to the window the operation ran for: the dialog still
  // open in front, or the main window. Left alone, it can stay with this hidden
  // window (its activation arrives after it was hidden) and no key works any more.
  const QWindow* pFocus = QGuiApplication::focusWindow();
  if (!lStillShown && pFocus && pFocus != windowHandle() && pFocus->isVisible()) return;
  QWidget* pBack = QApplication::activeModalWidget();
  if (pBack == this) pBack = nullptr;
  if (!pBack && parentWidget()) pBack = parentWidget()->window();
  // Asked of the window itself: Qt takes a window whose hidden dialog has the
  // keyboard as active already.
  if (pBack && pBack != this && pBack->isVisible() && pBack->windowHandle()) pBack->windowHandle()->requestActivate();
}

void TfrmWait::DropStaleKeyboard() {
  if (isVisible() || QGuiApplication::focusWindow() != windowHandle()) return;
  // The window system can leave the keyboard with this hidden window while it has in
  // fact given it to the main window again, and then asking for the keyboard changes
  // nothing: every key goes to the hidden dialog. Without its native window the
  // program no longer counts it as the keyboard's owner; the next Start makes a new one.
  destroy();
  ReturnKeyboard(false);
  // Once the window system has settled, a window left without the keyboard asks again.
  QTimer::singleShot(kFocusSettleMs, this, [this] {
    if (!isVisible() && !QGuiApplication::focusWindow()) ReturnKeyboard(false);
  });
}

void TfrmWait::reject() {
  // Escape is a click on Cancel while that is allowed; the operation closes the window.
  if (btbtnCancel->isEnabled()) btbtnCancel->click();
}

void TfrmWait::closeEvent(QCloseEvent* pEvent) {
  pEvent->ignore();
  reject();
}

void TfrmWait::btbtnCancelClick() {
  FlCancelPressed = true;
  btbtnCancel->setEnabled(false);
}
