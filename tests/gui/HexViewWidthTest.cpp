// The hex view at the window's first, default size: rows of 16 bytes fit the text view
// whole, with no horizontal scroll bar and no character column cut off.

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

#include "gui/view/ObjectDetails.h"
#include "gui/view/ObjectTree.h"
#include "support/GuiFixture.h"

class THexViewWidthTest : public QObject {
  Q_OBJECT

 private slots:
  void sixteenByteRowsFitAtTheDefaultWindowSize() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "T512", 512)});
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("HexviewerBytesTotal", 512);
    f.rKey.SetInteger("HexviewerBytesPerRow", 16);
    f.Open();
    auto* pDetails = Control<TObjectDetails>(f.Main(), "grpbxObjectInfo");
    Control<TObjectTree>(f.Main(), "treevwObjects")
        ->setCurrentItem(f.Node({"Tools", "T512"}), 0, QItemSelectionModel::ClearAndSelect);
    QPlainTextEdit* pText = pDetails->memoObjectDetails;
    QTRY_VERIFY(!pText->toPlainText().isEmpty());
    QCoreApplication::processEvents();

    // The widest row, measured with the view's own font.
    const QFontMetrics metrics(pText->font());
    int intWidest = 0;
    for (const QString& strLine : pText->toPlainText().split('\n'))
      intWidest = std::max(intWidest, metrics.horizontalAdvance(strLine));
    QVERIFY(pText->toPlainText().split('\n').first().size() >= 4 + 2 + 3 * 16 + 1 + 1 + 16);
    const int intRoom = pText->viewport()->width() - 2 * static_cast<int>(std::ceil(pText->document()->documentMargin()));
    QVERIFY2(intWidest <= intRoom, qPrintable(QString("row %1 px, room %2 px").arg(intWidest).arg(intRoom)));
    QVERIFY(!pText->horizontalScrollBar()->isVisible());
    QCOMPARE(pText->horizontalScrollBar()->maximum(), 0);
  }
};

QTEST_MAIN(THexViewWidthTest)
#include "HexViewWidthTest.moc"
