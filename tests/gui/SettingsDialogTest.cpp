// The settings dialog: every control round-trips its setting into the key, the
// dependent check boxes, the drive and cache lists' rules, card image files and
// the emulator picker.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "core/settings/MemorySettingsKey.h"
#include "fakes/FakeMessages.h"
#include "gui/settings/SettingsDialog.h"

namespace {

// Opens the settings dialog over an in-memory key, works its controls by object name and compares
// what they show with what OK writes. The fixture's fields stand in for the program around the
// dialog: the settings it loads from, the key it stores to, the messages it shows and the answers
// of the file picker. A test changes FSettings before it builds the dialog, since the controls are
// filled from it. OK updates both FSettings and the key, which lets a second dialog in the same
// test show what the first one stored.
TRCandidateDrives Drives(std::vector<std::string> aDrives, std::size_t intPreselected) {
  TRCandidateDrives r;
  r.aDrives = std::move(aDrives);
  r.intPreselected = intPreselected;
  return r;
}

}  // namespace

// Qt Test runs all test functions on one object, so these fields outlive a test and init() has to
// reset each of them.
class TSettingsDialogTest : public QObject {
  Q_OBJECT

 private:
  TMemorySettingsKey FKey;
  TZeltoExplorerSettings FSettings;
  TFakeMessages FMessages;
  QStringList FaPicked;  // what the file picker answers, in turn
  QStringList FaPickTitles;

  // Each call takes the next name from FaPicked. An empty list gives an empty string, which the
  // dialog treats as a cancelled picker. The title is recorded either way, so FaPickTitles also
  // counts the cancelled calls. The function captures this, so the dialog must not outlive the
  // test object.
  TfrmSettings::TPickFile Picker() {
    return [this](const QString& strTitle, const QStringList&) {
      FaPickTitles << strTitle;
      return FaPicked.isEmpty() ? QString() : FaPicked.takeFirst();
    };
  }
  // A wrong name or type ends the run with the name in the message, so callers may use the result
  // without a null check.
  template <typename T>
  static T* Child(QWidget& w, const char* strName) {
    T* p = w.findChild<T*>(QString::fromLatin1(strName));
    if (!p) qFatal("no control %s", strName);
    return p;
  }
  static void ClickOK(TfrmSettings& dlg) { Child<QPushButton>(dlg, "btbtnOK")->click(); }
  // Reads the key's current content, whoever wrote it. Only aWrites() tells whether the dialog
  // itself has written something.
  std::int64_t Stored(const char* strName) const { return FKey.aValues().at(strName).intNumber; }
  std::string StoredText(const char* strName) const { return FKey.aValues().at(strName).strText; }

 private slots:
  // Qt Test calls this before every test function.
  void init() {
    FKey = TMemorySettingsKey();
    FSettings = TZeltoExplorerSettings();
    FSettings.ReadSettingsFromRegistry(FKey, "/dev/sdb");
    // Reading the settings may itself write to the key. Dropping those writes here lets
    // cancelChangesNothing expect an empty list.
    FKey.ClearWrites();
    FMessages = TFakeMessages();
    FaPicked.clear();
    FaPickTitles.clear();
  }

  void theWindowAndItsPages() {
    TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb", "/dev/mmcblk0"}, 0), nullptr, Picker());
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString("ZeltoExplorer - Settings"));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    auto* pPages = Child<QTabWidget>(dlg, "pgctrlSettings");
    QStringList aTabs;
    for (int i = 0; i < pPages->count(); ++i) aTabs << pPages->tabText(i);
    QCOMPARE(aTabs, (QStringList{"System", "Viewer", "Emulator", "Add/Import", "Other"}));
    QCOMPARE(pPages->currentIndex(), 0);
    QVERIFY(Child<QPushButton>(dlg, "btbtnOK")->isDefault());
    auto* pDrives = Child<QComboBox>(dlg, "cmboDrives");
    // Two candidate drives and the entry for choosing an image file, which comes last.
    QCOMPARE(pDrives->count(), 3);
    QCOMPARE(pDrives->itemText(2), QString("Card image file..."));
    auto* pCache = Child<QComboBox>(dlg, "cmboMMCCacheSize");
    QStringList aSizes;
    for (int i = 0; i < pCache->count(); ++i) aSizes << pCache->itemText(i);
    // The items are in kilobytes: "2048" is stored as 2048 * 1024 bytes.
    QCOMPARE(aSizes, (QStringList{"16", "32", "64", "128", "256", "512", "1024", "2048", "4096", "8192"}));
    QCOMPARE(pCache->currentText(), QString("256"));
    // Opening again shows the first page whatever was left open.
    pPages->setCurrentIndex(3);
    dlg.hide();
    dlg.show();
    QCOMPARE(pPages->currentIndex(), 0);
  }

  void okStoresEveryControl() {
    TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb", "/dev/mmcblk0"}, 0), nullptr, Picker());
    dlg.show();
    Child<QComboBox>(dlg, "cmboDrives")->setCurrentIndex(1);
    Child<QComboBox>(dlg, "cmboMMCCacheSize")->setCurrentText("2048");
    // Control and key names are listed separately because they do not always match:
    // chkbxUseDeletedItems is stored as UseDeletedObjects, for one.
    const struct {
      const char* strControl;
      const char* strKey;
      bool lValue;
    } kChecks[] = {
        {"chkbxReuseDeletedSpace", "ReuseDeletedSpace", false},
        {"chkbxUseDeletedItems", "UseDeletedObjects", false},
        {"chkbxRewriteObjectHeader", "RewriteObjectHeader", true},
        {"chkbxAutoviewObjectDetails", "ViewerAutoviewObjectDetails", false},
        {"chkbxShowNumbersInHex", "ViewerShowNumbersInHex", false},
        {"chkbxGuessDistributor", "ImportGuessDistributor", true},
        {"chkbxImportOverwrite", "ImportOverwriteExisting", true},
        {"chkbxAskBeforeOverwrite", "ImportAskBeforeOverwrite", true},
        {"chkbxRestorePreFormat", "RestorePreFormat", true},
        {"chkbxCheckForUpdates", "CheckForUpdates", true},
    };
    // setChecked also works on a disabled box, so RewriteObjectHeader becomes true although its
    // parent UseDeletedObjects was cleared one row earlier.
    for (const auto& c : kChecks) Child<QCheckBox>(dlg, c.strControl)->setChecked(c.lValue);
    Child<QSpinBox>(dlg, "edtNodebreaksMax")->setValue(4);
    Child<QSpinBox>(dlg, "edtHexBytesperrow")->setValue(16);
    // The total is raised by a step because its text field is read-only for the user; one step up
    // from the default must give 512.
    Child<QSpinBox>(dlg, "edtHexBytestotal")->stepUp();
    Child<QLineEdit>(dlg, "edtEmulatorPath")->setText("/usr/bin/b-em");
    Child<QLineEdit>(dlg, "edtEmulatorCLO")->setText("-disc $img$");
    ClickOK(dlg);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(StoredText("MMCDrive"), std::string("/dev/mmcblk0"));
    QCOMPARE(Stored("CacheSize"), 2048 * 1024);
    // The key name is passed as the message, since a failure inside the loop would otherwise not
    // say which setting it was.
    for (const auto& c : kChecks) QVERIFY2(Stored(c.strKey) == (c.lValue ? 1 : 0), c.strKey);
    QCOMPARE(Stored("ViewerMaxNodebreaks"), 4);
    QCOMPARE(Stored("HexviewerBytesPerRow"), 16);
    QCOMPARE(Stored("HexviewerBytesTotal"), 512);
    QCOMPARE(StoredText("EmulatorPath"), std::string("/usr/bin/b-em"));
    QCOMPARE(StoredText("EmulatorCLO"), std::string("-disc $img$"));
    // The settings in memory must change together with the key, so that the running program sees
    // the new values without reading the key again.
    QCOMPARE(FSettings.intMMCCacheSize(), 2048u * 1024);
    QVERIFY(!FSettings.lUseDeletedObjects());
  }

  void cancelChangesNothing() {
    // A copy, not a reference: the dialog works on FSettings itself, and the comparison needs the
    // values from before.
    const TZeltoExplorerSettings before = FSettings;
    TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb"}, 0), nullptr, Picker());
    dlg.show();
    // Every check box and spin box is changed, so a control that wrote its setting at once instead
    // of on OK would show up in aWrites().
    for (QCheckBox* pBox : dlg.findChildren<QCheckBox*>()) pBox->toggle();
    for (QSpinBox* pSpin : dlg.findChildren<QSpinBox*>()) pSpin->stepUp();
    Child<QLineEdit>(dlg, "edtEmulatorCLO")->setText("changed");
    Child<QComboBox>(dlg, "cmboMMCCacheSize")->setCurrentText("16");
    Child<QPushButton>(dlg, "btbtnCancel")->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(FKey.aWrites().empty());
    QCOMPARE(FSettings.strEmulatorCLO(), before.strEmulatorCLO());
    QCOMPARE(FSettings.intMMCCacheSize(), before.intMMCCacheSize());
    QCOMPARE(FSettings.lUseDeletedObjects(), before.lUseDeletedObjects());
    // The next opening shows the settings again.
    dlg.show();
    // The same dialog object is shown again, so the fields must be filled on showing and not only
    // on construction; otherwise "changed" would still stand here.
    QCOMPARE(Child<QLineEdit>(dlg, "edtEmulatorCLO")->text(), QString("$img$"));
  }

  void dependentCheckBoxesFollowTheirParents() {
    TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb"}, 0), nullptr, Picker());
    dlg.show();
    auto* pUse = Child<QCheckBox>(dlg, "chkbxUseDeletedItems");
    auto* pRewrite = Child<QCheckBox>(dlg, "chkbxRewriteObjectHeader");
    auto* pOverwrite = Child<QCheckBox>(dlg, "chkbxImportOverwrite");
    auto* pAsk = Child<QCheckBox>(dlg, "chkbxAskBeforeOverwrite");
    QVERIFY(pUse->isChecked() && pRewrite->isEnabled());
    QVERIFY(!pOverwrite->isChecked() && !pAsk->isEnabled());
    // Ticked while still enabled. The stored 1 at the end then proves that greying out the box
    // does not clear it.
    pRewrite->setChecked(true);
    // The click goes 4 pixels in from the left, on the tick box itself. A check box reacts only on
    // its box and text, and the widget's centre may lie beyond both.
    QTest::mouseClick(pUse, Qt::LeftButton, {}, QPoint(4, pUse->height() / 2));
    QVERIFY(!pRewrite->isEnabled());
    QTest::mouseClick(pOverwrite, Qt::LeftButton, {}, QPoint(4, pOverwrite->height() / 2));
    QVERIFY(pAsk->isEnabled());
    // A greyed-out tick is still stored.
    ClickOK(dlg);
    QCOMPARE(Stored("RewriteObjectHeader"), 1);
    QCOMPARE(Stored("UseDeletedObjects"), 0);
  }

  // Each case sets the configured drive in FSettings and builds a new dialog, because OK in the
  // case before has already changed the setting.
  void driveListRules() {
    // No candidate drive and none stored: OK stores an empty drive.
    {
      // init() configured /dev/sdb, which would otherwise be listed as a missing drive.
      FSettings.strCZeltoDrive.clear();
      TfrmSettings dlg(FSettings, FKey, FMessages, Drives({}, 0), nullptr, Picker());
      dlg.show();
      ClickOK(dlg);
      QCOMPARE(StoredText("MMCDrive"), std::string());
    }
    // The configured drive is gone: it stays listed, marked, chosen, and stored by OK,
    // never swapped for another device.
    for (const auto& aCandidates : {std::vector<std::string>{}, std::vector<std::string>{"/dev/sdb", "/dev/sdc"}}) {
      FSettings.strCZeltoDrive = "/dev/sdz";
      // The preselected index 1 means /dev/sdc in the second pass and lies past the end of the
      // empty list in the first. In neither may it win over the configured drive.
      TfrmSettings dlg(FSettings, FKey, FMessages, Drives(aCandidates, 1), nullptr, Picker());
      dlg.show();
      QCOMPARE(Child<QComboBox>(dlg, "cmboDrives")->currentText(), QString("/dev/sdz (not present)"));
      ClickOK(dlg);
      QCOMPARE(StoredText("MMCDrive"), std::string("/dev/sdz"));
    }
    // A drive the user picks instead is stored.
    {
      FSettings.strCZeltoDrive = "/dev/sdz";
      TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb", "/dev/sdc"}, 1), nullptr, Picker());
      dlg.show();
      // Index 0 is /dev/sdb, so the entry for the missing drive must not be put in front of the
      // candidates.
      Child<QComboBox>(dlg, "cmboDrives")->setCurrentIndex(0);
      ClickOK(dlg);
      QCOMPARE(StoredText("MMCDrive"), std::string("/dev/sdb"));
    }
  }

  void aCacheSizeThatIsNoItemIsKept() {
    // Not a multiple of 1024, so it cannot be shown in kilobytes without loss; the list gets an
    // extra entry in bytes, and OK stores exactly 300000 again.
    FSettings.intCMMCCacheSize = 300000;
    {
      TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb"}, 0), nullptr, Picker());
      dlg.show();
      QCOMPARE(Child<QComboBox>(dlg, "cmboMMCCacheSize")->currentText(), QString("300000 bytes"));
      ClickOK(dlg);
      QCOMPARE(Stored("CacheSize"), 300000);
    }
    // A whole number of kilobytes that is not in the list is shown like the other items, as "3".
    FSettings.intCMMCCacheSize = 3 * 1024;
    TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb"}, 0), nullptr, Picker());
    dlg.show();
    QCOMPARE(Child<QComboBox>(dlg, "cmboMMCCacheSize")->currentText(), QString("3"));
    Child<QComboBox>(dlg, "cmboMMCCacheSize")->setCurrentText("64");
    ClickOK(dlg);
    QCOMPARE(Stored("CacheSize"), 65536);
  }

  // The fields cannot show these numbers and display the nearest they allow: 40 as 32, 300 as 256
  // and 200 as 10. OK must not write the displayed value over the stored one unless the user
  // changed that field.
  void storedNumbersOffTheFieldsAreKeptUnlessChanged() {
    FSettings.intPropertyHexBytesPerRow = 40;
    FSettings.intPropertyHexBytesTotal = 300;
    FSettings.intPropertyTreeMaxNodeBreaks = 200;
    TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb"}, 0), nullptr, Picker());
    dlg.show();
    QCOMPARE(Child<QSpinBox>(dlg, "edtHexBytesperrow")->value(), 32);
    QCOMPARE(Child<QSpinBox>(dlg, "edtHexBytestotal")->value(), 256);
    QCOMPARE(Child<QSpinBox>(dlg, "edtNodebreaksMax")->value(), 10);
    QVERIFY(Child<QSpinBox>(dlg, "edtHexBytestotal")->findChild<QLineEdit*>()->isReadOnly());
    // The step starts from the displayed 10, not from the stored 200, so 9 is stored.
    Child<QSpinBox>(dlg, "edtNodebreaksMax")->stepDown();
    ClickOK(dlg);
    QCOMPARE(Stored("HexviewerBytesPerRow"), 40);
    QCOMPARE(Stored("HexviewerBytesTotal"), 300);
    QCOMPARE(Stored("ViewerMaxNodebreaks"), 9);
  }

  void aCardImageFileCanBeChosenAndStays() {
    QTemporaryDir dir;
    const QString strImage = dir.filePath("card.img");
    QFile file(strImage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb"}, 0), nullptr, Picker());
    dlg.show();
    auto* pDrives = Child<QComboBox>(dlg, "cmboDrives");
    // Cancelled: the selection goes back.
    pDrives->setCurrentIndex(1);
    emit pDrives->activated(1);
    QCOMPARE(pDrives->currentText(), QString("/dev/sdb"));
    // The first round found FaPicked empty and so counted as cancelled; this one gets a name.
    FaPicked << strImage;
    pDrives->setCurrentIndex(1);
    emit pDrives->activated(1);
    QCOMPARE(FaPickTitles, (QStringList{"Select card image...", "Select card image..."}));
    QCOMPARE(pDrives->currentText(), strImage);
    ClickOK(dlg);
    QCOMPARE(StoredText("MMCDrive"), strImage.toStdString());
    // Opened again, the image is still listed and chosen instead of a device.
    TfrmSettings dlg2(FSettings, FKey, FMessages, Drives({"/dev/sdb"}, 0), nullptr, Picker());
    dlg2.show();
    // Only FSettings and FKey connect the two dialogs, so the path can come only from what OK
    // stored.
    QCOMPARE(Child<QComboBox>(dlg2, "cmboDrives")->currentText(), strImage);
  }

  void theEmulatorPickerWantsAProgram() {
#ifndef Q_OS_WIN
    QTemporaryDir dir;
    const QString strText = dir.filePath("readme.txt");
    const QString strProgram = dir.filePath("beebem");
    for (const QString& strPath : {strText, strProgram}) {
      QFile file(strPath);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The two files differ only in name and in the execute permission, and the latter decides
    // which one is accepted.
    QFile::setPermissions(strProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TfrmSettings dlg(FSettings, FKey, FMessages, Drives({"/dev/sdb"}, 0), nullptr, Picker());
    dlg.show();
    auto* pPath = Child<QLineEdit>(dlg, "edtEmulatorPath");
    pPath->setText("/before");
    // One answer for each click: first the text file, which leaves the old path and brings a
    // message, then the program.
    FaPicked << strText << strProgram;
    Child<QToolButton>(dlg, "spdbtnSelectEmulatorPath")->click();
    QCOMPARE(pPath->text(), QString("/before"));
    QCOMPARE(FMessages.Texts(),
             (std::vector<std::string>{"The file '" + strText.toStdString() + "' is not a program that can be run."}));
    Child<QToolButton>(dlg, "spdbtnSelectEmulatorPath")->click();
    QCOMPARE(pPath->text(), strProgram);
    QCOMPARE(FaPickTitles.last(), QString("Select emulator..."));
#endif
  }
};

QTEST_MAIN(TSettingsDialogTest)
#include "SettingsDialogTest.moc"
