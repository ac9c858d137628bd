// The update check dialog: its report lines for each answer of the server, when
// it closes by itself, the document's reading, and a real fetch from a local
// HTTP server.

#include <QDesktopServices>
#include <QLabel>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include "gui/update/CheckUpdates.h"
#include "gui/update/UpdateDocument.h"

namespace {

// Builds the smallest document the dialog accepts as an answer. The texts go in unescaped, so
// callers must not pass markup characters.
QByteArray Document(const QByteArray& aVersion, const QByteArray& aDate) {
  return "<?xml version=\"1.0\"?><update><currentversion>" + aVersion + "</currentversion><releasedate>" + aDate +
         "</releasedate></update>";
}

// Content-Length is taken from the body, so the client knows when the reply is complete.
// "Connection: close" fits the server below, which disconnects after one reply.
QByteArray HttpReply(const QByteArray& aStatus, const QByteArray& aBody) {
  return "HTTP/1.1 " + aStatus +
         "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " + QByteArray::number(aBody.size()) +
         "\r\n\r\n" + aBody;
}

// Answers every request with a fixed reply; "hang up" closes the connection
// without a word and "silent" never answers. Keeps the request line it was sent.
class TLocalServer : public QTcpServer {
 public:
  // Both lambdas run from the event loop of the test's own thread, so the server answers while
  // RunCheck waits for its signal. The inner one has the socket as its context and ends with it.
  explicit TLocalServer(QByteArray aReply) : FaReply(std::move(aReply)) {
    connect(this, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* pSocket = nextPendingConnection();
      connect(pSocket, &QTcpSocket::readyRead, pSocket, [this, pSocket] {
        FaRequest += pSocket->readAll();
        // A request may arrive in several pieces. Nothing is answered before the blank line that
        // ends the headers.
        if (!FaRequest.contains("\r\n\r\n") || FaReply == "silent") return;
        if (FaReply == "hang up") {
          // abort() drops the connection at once, so the client sees it end without having
          // received a reply.
          pSocket->abort();
          return;
        }
        pSocket->write(FaReply);
        // disconnectFromHost() still sends what write() queued before it closes; abort() would
        // lose the reply.
        pSocket->disconnectFromHost();
      });
    });
  }
  // Empty until the first line end has arrived: indexOf() then gives -1, and left() of a negative
  // length is an empty array. closingDuringTheFetchAbandonsIt polls for this. FaRequest is not
  // cleared between connections, so the line is that of the first request.
  QByteArray aRequestLine() const { return FaRequest.left(FaRequest.indexOf("\r\n")); }

 private:
  QByteArray FaReply;
  QByteArray FaRequest;
};

}  // namespace

// Stands in for the browser.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // The addresses in the order they were opened, so a second, unwanted opening would show as well.
  QList<QUrl> aOpened;
 public slots:
  // Must be a slot, as QDesktopServices::setUrlHandler() calls it by its name.
  void Open(const QUrl& url) { aOpened << url; }
};

// Most tests pass the dialog a function in place of the network and call its fnDone with a body,
// or with nullopt for an unreachable server. The tests with TLocalServer or a closed port leave
// that function out, so the dialog fetches by itself. In both kinds showing the dialog starts the
// check and CheckFinished ends it.
class TCheckUpdatesTest : public QObject {
  Q_OBJECT

 private:
  // Filled anew by init() before each test and data row, so a test may change it freely.
  TZeltoExplorerSettings FSettings;

  // The report as one string per line, so a test can compare it whole or skip the first lines with
  // mid().
  static QStringList Lines(TfrmCheckUpdates& dlg) {
    return dlg.findChild<QPlainTextEdit*>("memoUpdateResults")->toPlainText().split('\n');
  }
  static QTimer* CloseTimer(TfrmCheckUpdates& dlg) { return dlg.findChild<QTimer*>("tmrCloseWindow"); }

  // Shows the dialog with the server answering aAnswer (nothing: unreachable)
  // and waits for the report's last line.
  static bool RunCheck(TfrmCheckUpdates& dlg) {
    // The spy has to exist before show(): a fetch function that answers at once makes the dialog
    // finish inside show(), and the signal would be missed. For that case count() is already 1,
    // and only later answers need the wait. A new spy for each call lets the same dialog be run
    // twice.
    QSignalSpy finished(&dlg, &TfrmCheckUpdates::CheckFinished);
    dlg.show();
    return finished.count() == 1 || finished.wait(20000);
  }

 private slots:
  // The local server is asked directly, whatever proxy the machine names.
  void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

  // Gives a server name without a scheme, from which the dialog is expected to build an https
  // address.
  void init() {
    FSettings = TZeltoExplorerSettings();
    FSettings.strPropertyUpdateServer = "updates.example.org";
    FSettings.strPropertyHomepage = "https://www.example.org/zelto";
  }

  void theReportFollowsTheServersAnswer_data() {
    QTest::addColumn<bool>("lReachable");
    QTest::addColumn<QByteArray>("aBody");
    QTest::addColumn<QStringList>("aExpected");
    QTest::addColumn<bool>("lNewer");
    const QString strUsing = "You are using zeltoexplorer version 0.5.0.0.";
    QTest::newRow("same") << true << Document("0.5.0.0", "2018-01-01")
                          << QStringList{strUsing, "Contacting website...", "Website found...",
                                         "You have the most current version.", "Connection closed."}
                          << false;
    QTest::newRow("newer") << true << Document("0.6.0.0", "2018-01-05")
                           << QStringList{strUsing, "Contacting website...", "Website found...",
                                          "A new version (0.6.0.0, released 2018-01-05) is available!",
                                          "Connection closed."}
                           << true;
    QTest::newRow("older") << true << Document("0.4.9.9", "x")
                           << QStringList{strUsing, "Contacting website...", "Website found...",
                                          "You have the most current version.", "Connection closed."}
                           << false;
    QTest::newRow("unreachable") << false << QByteArray()
                                 << QStringList{strUsing, "Contacting website...", "ERROR: Website not found!",
                                                "Connection closed."}
                                 << false;
    QTest::newRow("not xml") << true << QByteArray("<html><body>Not found</body>")
                             << QStringList{strUsing, "Contacting website...", "ERROR: Website not found!",
                                            "Connection closed."}
                             << false;
  }
  void theReportFollowsTheServersAnswer() {
    QFETCH(bool, lReachable);
    QFETCH(QByteArray, aBody);
    QFETCH(QStringList, aExpected);
    QFETCH(bool, lNewer);
    QUrl urlAsked;
    // Runs the same answer as a start-up check and as one asked for by the user. The report must
    // be equal in both, and only the timer may differ.
    for (const bool lAtStart : {true, false}) {
      TfrmCheckUpdates dlg(FSettings, nullptr, [&](const QUrl& url, auto fnDone) {
        urlAsked = url;
        // Answered later, as a network reply is.
        QTimer::singleShot(0, [=] { fnDone(lReachable ? std::optional<QByteArray>(aBody) : std::nullopt); });
      });
      // These are set before RunCheck, because the check starts on showing and puts the name and
      // version into the first line and into the address.
      dlg.strAppName = "zeltoexplorer";
      dlg.strAppVersion = "0.5.0.0";
      dlg.lTimerEnabled = lAtStart;
      QVERIFY(RunCheck(dlg));
      QCOMPARE(Lines(dlg), aExpected);
      QCOMPARE(urlAsked.toString(),
               QString("https://updates.example.org/updateZeltoExplorer.xml?appname=zeltoexplorer&version=0.5.0.0"));
      // Only the start-up check closes by itself, and never after finding a newer release.
      QCOMPARE(CloseTimer(dlg)->isActive(), lAtStart && !lNewer);
      // The interval is 3000 ms whether or not the timer runs.
      QCOMPARE(CloseTimer(dlg)->interval(), 3000);
    }
  }

  // The answer comes at once and is an older release, written with two parts against the four in
  // use, so nothing keeps the dialog open. Its timer needs 3 seconds, and the 10 seconds allowed
  // leave room for a slow machine.
  void theStartUpCheckClosesByItself() {
    TfrmCheckUpdates dlg(FSettings, nullptr, [](const QUrl&, auto fnDone) { fnDone(Document("0.1", "")); });
    dlg.strAppVersion = "0.5.0.0";
    dlg.lTimerEnabled = true;
    QVERIFY(RunCheck(dlg));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 10000);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
  }

  // With no server set the fetch function must not be called, yet the report still ends with
  // "Connection closed." and the signal is still sent. The empty homepage hides its label.
  void withoutAServerTheReportSaysSo() {
    FSettings.strPropertyUpdateServer.clear();
    FSettings.strPropertyHomepage.clear();
    bool lFetched = false;
    TfrmCheckUpdates dlg(FSettings, nullptr, [&](const QUrl&, auto) { lFetched = true; });
    dlg.strAppName = "zeltoexplorer";
    dlg.strAppVersion = "0.1.0.0";
    QVERIFY(RunCheck(dlg));
    QCOMPARE(Lines(dlg), (QStringList{"You are using zeltoexplorer version 0.1.0.0.", "Contacting website...",
                                      "ERROR: No update server is set.", "Connection closed."}));
    QVERIFY(!lFetched);
    // RunCheck has shown the dialog, so isVisible() here speaks of the label itself.
    QVERIFY(!dlg.findChild<QLabel*>("lblHomepage")->isVisible());
  }

  // The fetch function reports an unreachable server, which gives a report of four lines.
  void theDialogsParts() {
    TfrmCheckUpdates dlg(FSettings, nullptr, [](const QUrl&, auto fnDone) { fnDone(std::nullopt); });
    QVERIFY(RunCheck(dlg));
    QCOMPARE(dlg.windowTitle(), QString("Check for Updates"));
    auto* pClose = dlg.findChild<QPushButton*>("btbtnCancel");
    QCOMPARE(pClose->text(), QString("Close"));
    QVERIFY(pClose->isDefault());
    auto* pLabel = dlg.findChild<QLabel*>("lblHomepage");
    QCOMPARE(pLabel->text(), QString("Visit homepage: https://www.example.org/zelto"));
    QCOMPARE(pLabel->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(dlg.findChild<QPlainTextEdit*>("memoUpdateResults")->isReadOnly());
    // A second showing starts a fresh report.
    dlg.close();
    QVERIFY(RunCheck(dlg));
    // Four lines again. Had the second report been added to the first, there would be eight.
    QCOMPARE(Lines(dlg).size(), 4);
  }

  // Pins the rules for reading: the first element of each name counts, elements deeper than the
  // root's children are passed over, and a missing element gives an empty text while the document
  // still counts as loaded.
  void theDocumentsTexts_data() {
    QTest::addColumn<QByteArray>("aXml");
    QTest::addColumn<bool>("lLoaded");
    QTest::addColumn<QString>("strVersion");
    QTest::addColumn<QString>("strDate");
    QTest::newRow("both") << Document("1.2.3.4", "2026-01-02") << true << "1.2.3.4"
                          << "2026-01-02";
    QTest::newRow("first of each") << QByteArray(
                                          "<r><currentversion>1</currentversion><releasedate>a</releasedate>"
                                          "<currentversion>2</currentversion><releasedate>b</releasedate></r>")
                                   << true << "1"
                                   << "a";
    QTest::newRow("missing ones are empty") << QByteArray("<r><other>1</other></r>") << true << ""
                                            << "";
    QTest::newRow("only children of the root")
        << QByteArray("<r><x><currentversion>9</currentversion></x><currentversion>3</currentversion></r>") << true
        << "3"
        << "";
    // The version 3 stands before the place where the XML breaks off, yet the text must be empty:
    // nothing read from a broken document is kept.
    QTest::newRow("not well-formed") << QByteArray("<r><currentversion>3</currentversion>") << false << ""
                                     << "";
    QTest::newRow("empty") << QByteArray() << false << ""
                           << "";
    QTest::newRow("entities") << QByteArray("<r><releasedate>5 &amp; 6</releasedate></r>") << true << ""
                              << "5 & 6";
  }
  void theDocumentsTexts() {
    QFETCH(QByteArray, aXml);
    QFETCH(bool, lLoaded);
    QFETCH(QString, strVersion);
    QFETCH(QString, strDate);
    const zelto::TRUpdateDocument rDocument = UpdateDocumentFromXml(aXml);
    QCOMPARE(rDocument.lLoaded, lLoaded);
    QCOMPARE(QString::fromStdString(rDocument.strCurrentVersion), strVersion);
    QCOMPARE(QString::fromStdString(rDocument.strReleaseDate), strDate);
  }

  // Each way of failing must end in the same two lines. A document with a higher version does not
  // help when the status is 404, so the status counts before the body.
  void aRealFetchFromALocalServer_data() {
    QTest::addColumn<QByteArray>("aReply");
    QTest::addColumn<QStringList>("aExpected");
    const QStringList aNotFound{"ERROR: Website not found!", "Connection closed."};
    QTest::newRow("same") << HttpReply("200 OK", Document("0.5.0.0", "x"))
                          << QStringList{"Website found...", "You have the most current version.",
                                         "Connection closed."};
    QTest::newRow("newer") << HttpReply("200 OK", Document("9.0.0.0", "tomorrow"))
                           << QStringList{"Website found...",
                                          "A new version (9.0.0.0, released tomorrow) is available!",
                                          "Connection closed."};
    QTest::newRow("404") << HttpReply("404 Not Found", Document("9.0.0.0", "x")) << aNotFound;
    QTest::newRow("500") << HttpReply("500 Internal Server Error", "") << aNotFound;
    // This document is well-formed and would load, but without a version there is nothing to
    // compare, so the report treats it as not found.
    QTest::newRow("no version") << HttpReply("200 OK", "<update><releasedate>x</releasedate></update>") << aNotFound;
    QTest::newRow("malformed") << HttpReply("200 OK", "<update><currentversion>9</update>") << aNotFound;
    // The date alone takes 70000 bytes. Apart from its length the document is in order and names a
    // newer release, so the refusal comes from the size.
    QTest::newRow("too long") << HttpReply("200 OK", Document("9.0.0.0", QByteArray(70000, 'x'))) << aNotFound;
    QTest::newRow("hang up") << QByteArray("hang up") << aNotFound;
    // Ends through intFetchTimeoutMs, which the test sets to 500.
    QTest::newRow("never answers") << QByteArray("silent") << aNotFound;
  }
  void aRealFetchFromALocalServer() {
    QFETCH(QByteArray, aReply);
    QFETCH(QStringList, aExpected);
    TLocalServer server(aReply);
    // Without a port given, the system picks a free one, which serverPort() then tells.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The scheme is written out here and must be kept, as the local server speaks plain http.
    FSettings.strPropertyUpdateServer = "http://127.0.0.1:" + std::to_string(server.serverPort());
    TfrmCheckUpdates dlg(FSettings);
    // The space in the name must reach the server as %20. A raw space would break the request
    // line, whose parts are separated by spaces.
    dlg.strAppName = "zelto explorer";
    dlg.strAppVersion = "0.5.0.0";
    // Shortened for the row that gets no answer. It stays far below the 20 seconds RunCheck waits,
    // so the timeout ends the fetch and not the test.
    dlg.intFetchTimeoutMs = 500;
    QVERIFY(RunCheck(dlg));
    QCOMPARE(server.aRequestLine(),
             QByteArray("GET /updateZeltoExplorer.xml?appname=zelto%20explorer&version=0.5.0.0 HTTP/1.1"));
    // Skips the lines about the version in use and about contacting the website, which are the
    // same in each row.
    QCOMPARE(Lines(dlg).mid(2), aExpected);
  }

  void aClosedPortIsNotFound() {
    quint16 intPort = 0;
    {
      // The probe takes a port the system has free and gives it up at the end of the block, so
      // nothing is listening there when the dialog connects.
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost));
      intPort = probe.serverPort();
    }
    FSettings.strPropertyUpdateServer = "http://127.0.0.1:" + std::to_string(intPort);
    TfrmCheckUpdates dlg(FSettings);
    QVERIFY(RunCheck(dlg));
    QCOMPARE(Lines(dlg).mid(2), (QStringList{"ERROR: Website not found!", "Connection closed."}));
  }

  // The server takes the request and stays silent, so the fetch is surely under way when Close is
  // pressed. Afterwards neither the signal nor a further report line may come.
  void closingDuringTheFetchAbandonsIt() {
    TLocalServer server("silent");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    FSettings.strPropertyUpdateServer = "http://127.0.0.1:" + std::to_string(server.serverPort());
    TfrmCheckUpdates dlg(FSettings);
    QSignalSpy finished(&dlg, &TfrmCheckUpdates::CheckFinished);
    dlg.show();
    // Waits until the request has reached the server; closing earlier would test a fetch that had
    // not begun.
    QTRY_VERIFY(!server.aRequestLine().isEmpty());
    dlg.findChild<QPushButton*>("btbtnCancel")->click();
    QVERIFY(!dlg.isVisible());
    // Gives a late answer or error the chance to arrive. The report must still be at its first two
    // lines.
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(Lines(dlg).size(), 2);
  }

  void theHomepageOpensThroughTheUrlHandler() {
    TUrlCatcher catcher;
    // Catches https addresses for the whole application, so the click opens no browser.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    TfrmCheckUpdates dlg(FSettings, nullptr, [](const QUrl&, auto fnDone) { fnDone(std::nullopt); });
    QVERIFY(RunCheck(dlg));
    QTest::mouseClick(dlg.findChild<QLabel*>("lblHomepage"), Qt::LeftButton);
    // Taken back before the comparison, because a failing QCOMPARE leaves the function and would
    // skip this line.
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(catcher.aOpened, (QList<QUrl>{QUrl("https://www.example.org/zelto")}));
  }
};

// Supplies main() with a QApplication, whose event loop also drives the timers and sockets used
// above.
QTEST_MAIN(TCheckUpdatesTest)
#include "CheckUpdatesTest.moc"
