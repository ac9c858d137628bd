#pragma once
// frmWait, the one "please wait" window: long operations open it with a text,
// move its bar, show a detail line and poll its Cancel button.

#include <QDialog>
#include <QElapsedTimer>

#include "core/ui/Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmWait final : public QDialog, public TProgress {
  Q_OBJECT

 public:
  // How often UpdateProgress lets the window breathe: a human rate, so that a job
  // of tens of thousands of small steps is not slowed down by repainting.
  static constexpr int kDefaultPumpIntervalMs = 50;
  // The longest Start waits for the window system to put the dialog on screen.
  static constexpr int kMaxWaitForScreenMs = 300;
  // How long after the dialog was hidden the window system may still move the keyboard.
  static constexpr int kFocusSettleMs = 600;

  explicit TfrmWait(QWidget* pParent = nullptr);

  void Start(const std::string& strMainTxt, bool lCancelbuttonVisible, bool lShowProgressbarVisible) override;
  // Moves the bar at once; the detail line and the event processing follow at most
  // every pump interval (always on the first call after Start), and the detail line
  // also whenever a box is raised over the dialog. Returns whether
  // Cancel was clicked before this call's event processing.
  bool UpdateProgress(float fltPct, const std::string& strExtraTxt) override;
  std::uint32_t Finish() override;

  bool lCancelPressed() const { return FlCancelPressed; }
  // 0 pumps at every call.
  void SetPumpInterval(int intMilliseconds) { FintPumpIntervalMs = intMilliseconds; }

  QLabel* lblWaitTxt;
  QProgressBar* prgrsWait;
  QLabel* lblExtrainfo;
  QPushButton* btbtnCancel;

 protected:
  bool event(QEvent* pEvent) override;
  void hideEvent(QHideEvent* pEvent) override;
  void reject() override;
  void closeEvent(QCloseEvent* pEvent) override;

 private:
  void btbtnCancelClick();
  // Places the parts at their 96-dpi pixels, scaled for larger fonts.
  void LayOut();
  void Pump();
  void ShowPendingExtra();
  void ReturnKeyboard(bool lStillShown);
  void WaitUntilOnScreen();
  void DropStaleKeyboard();

  bool FlCancelPressed = false;
  QElapsedTimer FtmStarted;
  QElapsedTimer FtmLastPump;
  bool FlPumpedSinceStart = false;
  int FintPumpIntervalMs = kDefaultPumpIntervalMs;
  QString FstrPendingExtra;
  bool FlExtraPending = false;
};
