#pragma once

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/settings/Settings.h"

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// "Check for Updates": fetches the update document, compares its version with
// the program's and reports line by line. The fetch runs in the background, so
// the window behind keeps painting while the server is slow.
class TfrmCheckUpdates : public QDialog {
  Q_OBJECT

 public:
  // Hands the document's bytes to the callback, or nothing when it could not be
  // fetched. Tests pass their own.
  using TFetch = std::function<void(const QUrl&, std::function<void(std::optional<QByteArray>)>)>;

  TfrmCheckUpdates(const TZeltoExplorerSettings& rSettings, QWidget* pParent = nullptr, TFetch fnFetch = {});

  // Set by the opener before showing: true for the check at start-up, which
  // closes itself three seconds after finding nothing new.
  bool lTimerEnabled = false;

  // The program's file name and version as the report names them; tests fix them.
  QString strAppName;
  QString strAppVersion;
  // A server that accepts the connection and then says nothing ends in the error
  // line after this long.
  int intFetchTimeoutMs = 10000;

 signals:
  // The check has written its last line.
  void CheckFinished(bool lNewerFound);

 protected:
  void showEvent(QShowEvent* pEvent) override;
  void closeEvent(QCloseEvent* pEvent) override;
  void done(int intResult) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void CheckForNewVersion();
  void AddLine(const QString& strLine);
  void FetchOverNetwork(const QUrl& url, std::function<void(std::optional<QByteArray>)> fnDone);
  void StopCheck();

  const TZeltoExplorerSettings& FrSettings;
  TFetch FfnFetch;
  QNetworkAccessManager* FpNetwork = nullptr;
  QPointer<QNetworkReply> FpReply;
  // Each showing starts a new check; a late answer to an earlier one is dropped.
  int FintCheck = 0;

  QPlainTextEdit* memoUpdateResults;
  QLabel* lblHomepage;
  QPushButton* btbtnCancel;
  QTimer* tmrCloseWindow;
};
