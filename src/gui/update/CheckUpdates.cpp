/*
 * Runs one update check per showing of the dialog and writes its course into a read-only text box.
 * showEvent resets the window and calls CheckForNewVersion, which builds the address and hands it
 * to the injected fetcher or to FetchOverNetwork; both answer through the same callback. FintCheck
 * ties an answer to its showing: the callback keeps the number it started with and gives up when
 * the counter has moved on. Closing the dialog passes through StopCheck, which moves the counter
 * and aborts the reply.
 */
#include "gui/update/CheckUpdates.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/update/UpdateCheck.h"
#include "gui/update/UpdateDocument.h"

namespace {

constexpr int kCloseAfterMs = 3000;
// The document is a few lines; a server that sends more is not the update server.
constexpr qint64 kMaxDocumentBytes = 64 * 1024;

QString FromStd(const std::string& str) { return QString::fromStdString(str); }

// Only a web address is handed to the browser; a setting can't make the link
// open a local file or run a program's URL handler.
bool IsWebAddress(const QUrl& url) {
  return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

}  // namespace

TfrmCheckUpdates::TfrmCheckUpdates(const TZeltoExplorerSettings& rSettings, QWidget* pParent, TFetch fnFetch)
    : QDialog(pParent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FrSettings(rSettings),
      FfnFetch(std::move(fnFetch)) {
  setObjectName(QStringLiteral("frmCheckUpdates"));
  setWindowTitle(QStringLiteral("Check for Updates"));
  setModal(true);
  strAppName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  strAppVersion = QStringLiteral(ZELTO_VERSION);

  memoUpdateResults = new QPlainTextEdit(this);
  memoUpdateResults->setObjectName(QStringLiteral("memoUpdateResults"));
  memoUpdateResults->setReadOnly(true);
  memoUpdateResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoUpdateResults->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  lblHomepage = new QLabel(this);
  lblHomepage->setObjectName(QStringLiteral("lblHomepage"));
  lblHomepage->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so eventFilter watches for the mouse release.
  lblHomepage->installEventFilter(this);

  btbtnCancel = new QPushButton(QStringLiteral("Close"), this);
  btbtnCancel->setObjectName(QStringLiteral("btbtnCancel"));
  btbtnCancel->setDefault(true);
  connect(btbtnCancel, &QPushButton::clicked, this, &QDialog::accept);

  tmrCloseWindow = new QTimer(this);
  tmrCloseWindow->setObjectName(QStringLiteral("tmrCloseWindow"));
  tmrCloseWindow->setSingleShot(true);
  tmrCloseWindow->setInterval(kCloseAfterMs);
  // Like the Close button, the timer uses accept, which ends in done and so in StopCheck.
  connect(tmrCloseWindow, &QTimer::timeout, this, &QDialog::accept);

  auto* pFoot = new QHBoxLayout;
  pFoot->addWidget(lblHomepage, 1);
  pFoot->addWidget(btbtnCancel);
  auto* pLayout = new QVBoxLayout(this);
  pLayout->addWidget(memoUpdateResults, 1);
  pLayout->addLayout(pFoot);
  resize(440, 240);
}

void TfrmCheckUpdates::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  // A spontaneous show comes from the window system, such as a restore after minimising; it must
  // not clear the report and start a second check.
  if (pEvent->spontaneous()) return;
  tmrCloseWindow->stop();
  memoUpdateResults->clear();
  const QString strHomepage = FromStd(FrSettings.strHomepage());
  lblHomepage->setText(QStringLiteral("Visit homepage: ") + strHomepage);
  lblHomepage->setVisible(!strHomepage.isEmpty());
  CheckForNewVersion();
}

void TfrmCheckUpdates::StopCheck() {
  tmrCloseWindow->stop();
  // A late answer belongs to no showing; a fetch under way is abandoned.
  ++FintCheck;
  // Abort makes the reply emit finished at once, which runs the callback. The counter has to be
  // raised before this, or the abandoned check would still write its error lines.
  if (FpReply) FpReply->abort();
}

void TfrmCheckUpdates::closeEvent(QCloseEvent* pEvent) {
  // QDialog's own handler may reach done and stop the check again; the second time only the
  // counter moves.
  StopCheck();
  QDialog::closeEvent(pEvent);
}

void TfrmCheckUpdates::done(int intResult) {
  StopCheck();
  QDialog::done(intResult);
}

bool TfrmCheckUpdates::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == lblHomepage && pEvent->type() == QEvent::MouseButtonRelease) {
    const QUrl url(FromStd(FrSettings.strHomepage()), QUrl::StrictMode);
    if (IsWebAddress(url)) QDesktopServices::openUrl(url);
    // The release is swallowed even when the address was refused.
    return true;
  }
  return QDialog::eventFilter(pWatched, pEvent);
}

void TfrmCheckUpdates::AddLine(const QString& strLine) { memoUpdateResults->appendPlainText(strLine); }

void TfrmCheckUpdates::CheckForNewVersion() {
  // Captured by value below, so the callback can tell whether its showing is still the current
  // one.
  const int intCheck = ++FintCheck;
  const std::string strVersion = strAppVersion.toStdString();
  for (const std::string& strLine : zelto::UpdateCheckOpeningLines(strAppName.toStdString(), strVersion))
    AddLine(FromStd(strLine));
  const std::string strAddress =
      zelto::UpdateRequestAddress(FrSettings.strUpdateServer(), strAppName.toStdString(), strVersion);
  const QUrl url(FromStd(strAddress), QUrl::StrictMode);
  // No configured server and an unusable address get different lines but end alike, without a
  // fetch.
  if (strAddress.empty() || !IsWebAddress(url)) {
    AddLine(strAddress.empty() ? QString::fromLatin1(zelto::kNoUpdateServerLine)
                               : QStringLiteral("ERROR: Website not found!"));
    AddLine(QStringLiteral("Connection closed."));
    if (lTimerEnabled) tmrCloseWindow->start();
    // Emitted while the show event is still being handled, so a listener must be connected before
    // the dialog is shown.
    emit CheckFinished(false);
    return;
  }
  auto fnDone = [this, intCheck, strVersion](std::optional<QByteArray> aBody) {
    if (intCheck != FintCheck) return;
    zelto::TRUpdateDocument rDocument;
    // Without a body the document keeps its default state, and UpdateCheckResult words the report
    // for that too.
    if (aBody) rDocument = UpdateDocumentFromXml(*aBody);
    const zelto::TRUpdateReport rReport = zelto::UpdateCheckResult(strVersion, rDocument);
    for (const std::string& strLine : rReport.aLines) AddLine(FromStd(strLine));
    // A newer version keeps the window open until the user closes it.
    if (!rReport.lNewerFound && lTimerEnabled) tmrCloseWindow->start();
    emit CheckFinished(rReport.lNewerFound);
  };
  if (FfnFetch)
    FfnFetch(url, fnDone);
  else
    FetchOverNetwork(url, fnDone);
}

void TfrmCheckUpdates::FetchOverNetwork(const QUrl& url, std::function<void(std::optional<QByteArray>)> fnDone) {
  // Made at the first fetch and kept for later showings; the dialog owns it.
  if (!FpNetwork) FpNetwork = new QNetworkAccessManager(this);
  QNetworkRequest request(url);
  request.setTransferTimeout(intFetchTimeoutMs);
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* pReply = FpNetwork->get(request);
  FpReply = pReply;
  connect(pReply, &QNetworkReply::downloadProgress, pReply, [pReply](qint64 intReceived, qint64) {
    // The abort ends in finished with an error, so an oversized document is reported like a failed
    // fetch.
    if (intReceived > kMaxDocumentBytes) pReply->abort();
  });
  connect(pReply, &QNetworkReply::finished, this, [this, pReply, fnDone = std::move(fnDone)] {
    pReply->deleteLater();
    // Cleared only while it still points to this reply, so that a newer one stays abortable.
    if (FpReply == pReply) FpReply = nullptr;
    const int intStatus = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool lAnswered = pReply->error() == QNetworkReply::NoError && intStatus >= 200 && intStatus < 300;
    // One byte more than allowed is read to tell a full document from an oversized one: 65536
    // bytes pass, 65537 are refused.
    const QByteArray aBody = lAnswered ? pReply->read(kMaxDocumentBytes + 1) : QByteArray();
    if (!lAnswered || aBody.size() > kMaxDocumentBytes) {
      fnDone(std::nullopt);
      return;
    }
    fnDone(aBody);
  });
}
