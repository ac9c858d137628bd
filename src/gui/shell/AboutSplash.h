#pragma once
// frmSplash: the card picture with the program's name and version, shown while the
// program starts and again as the about window. It closes itself once the main
// window has finished its first card load.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QTimer;

class TfrmSplash final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kCloseIntervalMs = 2000;

  // strImgsFolder holds the card picture; fnOpenUrl opens the home page (the
  // desktop's browser unless a test replaces it).
  explicit TfrmSplash(const QString& strImgsFolder, std::function<void(const QString&)> fnOpenUrl = {},
                      QWidget* pParent = nullptr);

  // Set by the main window after its first card load.
  void SetMainWindowReady(bool lReady) { FlMainWindowReady = lReady; }
  bool lMainWindowReady() const { return FlMainWindowReady; }

  // Closes the window only once the main window is ready; the first close stops the
  // timer for good.
  void CloseThisWindow();
  // The about window: modal, the timer stopped, open until clicked.
  void ShowAbout();

  void tmrCloseFormTimer() { CloseThisWindow(); }
  void lblNameLine2Click();

  static QString VersionLine();
  // The maker's credit and the home page address.
  QString CreditLine() const;
  // The home page address of the settings (at first the build's); empty: none shown.
  void SetHomepage(const QString& strHomepage);
  const QString& strHomepage() const { return FstrHomepage; }

  QLabel* imgMMCCard;
  QLabel* lblComments;
  QLabel* lblNameLine1;
  QLabel* lblNameLine2;
  QTimer* tmrCloseForm;

 protected:
  void showEvent(QShowEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void reject() override;

 private:
  bool FlMainWindowReady = false;
  std::function<void(const QString&)> FfnOpenUrl;
  QString FstrHomepage;
};
