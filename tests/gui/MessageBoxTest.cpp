// The message boxes behind the core's messages: icon and buttons by kind and
// button set, the answer of each button, and a box never hidden by the splash.

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "gui/shell/QtUserMessages.h"

namespace {

// Answers the next message box by clicking one of its buttons (or Escape), and
// notes what the box looked like.
struct TBoxAnswer {
  QMessageBox::StandardButton click;  // NoButton: press Escape
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
  QString strText = {};
  bool lSeen = false;

  // Has to be called before the call that opens the box: that call blocks in the box's own event
  // loop, and the zero timer fires there. While no message box is the active modal widget, the
  // lambda arms itself again and tries on a later pass. One Arm() answers one box. The lambda
  // holds this, so the object must stay alive and in place until then.
  void Arm() {
    QTimer::singleShot(0, [this] {
      auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!pBox) return Arm();
      lSeen = true;
      // The looks are copied out before the click, because the click ends the box and pBox may not
      // be valid afterwards.
      icon = pBox->icon();
      buttons = pBox->standardButtons();
      strText = pBox->text();
      if (click == QMessageBox::NoButton)
        QTest::keyClick(pBox, Qt::Key_Escape);
      else
        pBox->button(click)->click();
    });
  }
};

}  // namespace

class TMessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the request, the expected icon and buttons, the click and the expected answer.
  // Rows with NoButton press Escape, which must give the mildest answer of the set: OK for a lone
  // OK, No for YesNo, Cancel for YesCancel.
  void kindsAndButtonSets() {
    using B = QMessageBox;
    const struct {
      TMsgKind kind;
      TMsgButtons buttons;
      QMessageBox::Icon icon;
      QMessageBox::StandardButtons shown;
      QMessageBox::StandardButton click;
      TMsgAnswer answer;
    } cases[] = {
        {TMsgKind::Error, TMsgButtons::OK, B::Critical, B::Ok, B::Ok, TMsgAnswer::OK},
        {TMsgKind::Information, TMsgButtons::OK, B::Information, B::Ok, B::Ok, TMsgAnswer::OK},
        {TMsgKind::Warning, TMsgButtons::OK, B::Warning, B::Ok, B::NoButton, TMsgAnswer::OK},
        {TMsgKind::Confirmation, TMsgButtons::YesNo, B::Question, B::Yes | B::No, B::Yes, TMsgAnswer::Yes},
        {TMsgKind::Confirmation, TMsgButtons::YesNo, B::Question, B::Yes | B::No, B::No, TMsgAnswer::No},
        {TMsgKind::Confirmation, TMsgButtons::YesNo, B::Question, B::Yes | B::No, B::NoButton, TMsgAnswer::No},
        {TMsgKind::Confirmation, TMsgButtons::YesNoCancel, B::Question, B::Yes | B::No | B::Cancel, B::Cancel,
         TMsgAnswer::Cancel},
        {TMsgKind::Warning, TMsgButtons::YesNoCancel, B::Warning, B::Yes | B::No | B::Cancel, B::No, TMsgAnswer::No},
        {TMsgKind::Confirmation, TMsgButtons::YesCancel, B::Question, B::Yes | B::Cancel, B::NoButton,
         TMsgAnswer::Cancel},
        {TMsgKind::Confirmation, TMsgButtons::YesCancel, B::Question, B::Yes | B::Cancel, B::Yes, TMsgAnswer::Yes},
    };
    TQtUserMessages messages;
    for (const auto& c : cases) {
      TBoxAnswer answer{c.click};
      answer.Arm();
      QCOMPARE(messages.Show(c.kind, c.buttons, "Line one\nLine two"), c.answer);
      // Tells a real click apart from a Show() that returned the right answer without opening a
      // box.
      QVERIFY(answer.lSeen);
      QCOMPARE(answer.icon, c.icon);
      QCOMPARE(answer.buttons, c.shown);
      QCOMPARE(answer.strText, QString("Line one\nLine two"));
    }
  }

  // Return presses the default button, so the answer shows which button that is: No for
  // AskCarefully(), Yes for a plain YesNo confirmation.
  void enterAnswersNoToACarefulQuestionAndYesToOthers() {
    TQtUserMessages messages;
    for (const bool lCareful : {true, false}) {
      bool lSeen = false;
      QTimer::singleShot(0, [&lSeen] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failing QVERIFY leaves just this lambda, not the test, so lSeen is checked again after
        // the answer.
        QVERIFY(pBox);
        lSeen = true;
        QTest::keyClick(pBox, Qt::Key_Return);
      });
      const TMsgAnswer answer = lCareful ? messages.AskCarefully("Do you really want to format the MMC-card?")
                                         : messages.Show(TMsgKind::Confirmation, TMsgButtons::YesNo, "Move?");
      QVERIFY(lSeen);
      QCOMPARE(answer, lCareful ? TMsgAnswer::No : TMsgAnswer::Yes);
    }
  }

  // Byte E9 followed by "t" is not valid UTF-8, so the first text has to be taken as Latin-1,
  // where E9 is the letter that UTF-8 writes as C3 A9. The second text is valid UTF-8 and must not
  // be turned into two characters per letter.
  void namesInEightBitCharactersArriveIntact() {
    TQtUserMessages messages;
    TBoxAnswer answer{QMessageBox::Ok};
    answer.Arm();
    messages.Error(std::string("Could not create file '") + "\xE9t\xE9" + "'.");  // Latin-1 bytes
    QCOMPARE(answer.strText, QString::fromUtf8("Could not create file '\xC3\xA9t\xC3\xA9'."));
    answer.Arm();
    messages.Error("Caf\xC3\xA9");  // UTF-8
    QCOMPARE(answer.strText, QString::fromUtf8("Caf\xC3\xA9"));
  }

  void aVisibleSplashIsHiddenBeforeTheBox() {
    QWidget splash;
    splash.show();
    TQtUserMessages messages;
    messages.SetHideBeforeShowing(&splash);
    // Starts as true, so the test also fails if the timer never ran while the box was open.
    bool lSplashVisibleWithBox = true;
    QTimer::singleShot(0, [&] { lSplashVisibleWithBox = splash.isVisible(); });
    TBoxAnswer answer{QMessageBox::Ok};
    answer.Arm();
    messages.Error("Error - Could not open device 'E:'");
    QVERIFY(answer.lSeen);
    QVERIFY(!lSplashVisibleWithBox);
    // The splash stays hidden after the box has closed.
    QVERIFY(!splash.isVisible());
  }
};

// The test class is declared in a .cpp file, so its moc output has to be included below; without
// it the Q_OBJECT code is not linked.
QTEST_MAIN(TMessageBoxTest)
#include "MessageBoxTest.moc"
