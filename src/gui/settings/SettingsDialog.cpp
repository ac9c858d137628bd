/*
 * Builds the modal settings dialog and moves values between its widgets and the settings object.
 * Each page registers its check boxes, spin boxes and text fields with a setting id, and the same
 * lists then serve both directions; the drive and the cache size are handled by hand. Showing the
 * dialog loads the form from the settings. OK reads the form back, writes the settings to the key
 * and closes, while Cancel leaves the settings as they were. In the drive list the last item is
 * always the one for picking an image file, and much of the index arithmetic rests on that.
 */
#include "gui/settings/SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The asterisk refers to the field labels that end in one, so a label that gains or loses its
// asterisk must match what a reload is needed for.
const QString kReloadNote = QStringLiteral("* These changes require a File | Reload MMC");

QString FromStd(const std::string& str) { return QString::fromStdString(str); }

QLabel* Note(const QString& strText, QWidget* pParent) {
  auto* pNote = new QLabel(strText, pParent);
  pNote->setWordWrap(true);
  return pNote;
}

// A check box that depends on the one above it sits indented under it.
QWidget* Indented(QWidget* pChild, QWidget* pParent) {
  auto* pRow = new QWidget(pParent);
  auto* pLayout = new QHBoxLayout(pRow);
  pLayout->setContentsMargins(20, 0, 0, 0);
  pLayout->addWidget(pChild);
  return pRow;
}

// Returns an empty string when the user cancels, which the callers take as "change nothing".
QString DefaultPickFile(QWidget* pParent, const QString& strTitle, const QStringList& aNameFilters) {
  QFileDialog dlg(pParent, strTitle);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setNameFilters(aNameFilters);
  dlg.setSizeGripEnabled(true);
  return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
}

}  // namespace

// The window flags ask for a title bar without the system's close button, which leaves OK and
// Cancel as the visible ways out. A file picker passed in replaces the real file dialog.
TfrmSettings::TfrmSettings(TZeltoExplorerSettings& rSettings, TSettingsKey& rKey, TUserMessages& rMessages,
                           const TRCandidateDrives& rDrives, QWidget* pParent, TPickFile fnPickFile)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FrSettings(rSettings),
      FrKey(rKey),
      FrMessages(rMessages),
      FfnPickFile(std::move(fnPickFile)) {
  setObjectName(QStringLiteral("frmSettings"));
  setWindowTitle(QStringLiteral("ZeltoExplorer - Settings"));
  setModal(true);
  if (!FfnPickFile)
    FfnPickFile = [this](const QString& strTitle, const QStringList& aFilters) {
      return DefaultPickFile(this, strTitle, aFilters);
    };

  pgctrlSettings = new QTabWidget(this);
  pgctrlSettings->setObjectName(QStringLiteral("pgctrlSettings"));
  // The page builders create the combo boxes filled further down and the widgets that
  // UpdateDependentStates touches on two different pages. No box may therefore be ticked, and
  // neither list filled, before all pages exist.
  pgctrlSettings->addTab(BuildSystemPage(), QStringLiteral("System"));
  pgctrlSettings->addTab(BuildViewerPage(), QStringLiteral("Viewer"));
  pgctrlSettings->addTab(BuildEmulatorPage(), QStringLiteral("Emulator"));
  pgctrlSettings->addTab(BuildAddImportPage(), QStringLiteral("Add/Import"));
  pgctrlSettings->addTab(BuildOtherPage(), QStringLiteral("Other"));

  auto* pButtons = new QDialogButtonBox(this);
  QPushButton* btbtnOK = pButtons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btbtnOK->setObjectName(QStringLiteral("btbtnOK"));
  btbtnOK->setDefault(true);
  QPushButton* btbtnCancel = pButtons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btbtnCancel->setObjectName(QStringLiteral("btbtnCancel"));
  // OK goes through Accept, which stores the form before closing; connecting it straight to
  // QDialog::accept would close the dialog and lose the changes.
  connect(btbtnOK, &QPushButton::clicked, this, &TfrmSettings::Accept);
  connect(btbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* pLayout = new QVBoxLayout(this);
  pLayout->addWidget(pgctrlSettings);
  pLayout->addWidget(pButtons);
  pLayout->setSizeConstraint(QLayout::SetFixedSize);

  // The candidate drives, the preselected one chosen; an image file can be picked as well.
  for (const std::string& strDrive : rDrives.aDrives) cmboDrives->addItem(FromStd(strDrive), FromStd(strDrive));
  // This item carries no data and has to stay last: the code recognises it by the index count() -
  // 1, and new drives are inserted in front of it.
  cmboDrives->addItem(CardImageItemText());
  // Qt selects the first item added to an empty combo box. Without candidates that would be the
  // image item, so the selection is cleared with -1 instead.
  cmboDrives->setCurrentIndex(rDrives.aDrives.empty() ? -1 : static_cast<int>(rDrives.intPreselected));
  FintLastDriveIndex = cmboDrives->currentIndex();
  // The activated signal comes only from the user, so setCurrentIndex in this class does not open
  // the file picker. It also comes when the current item is picked again.
  connect(cmboDrives, &QComboBox::activated, this, &TfrmSettings::DriveChosen);
  for (const char* strSize : {"16", "32", "64", "128", "256", "512", "1024", "2048", "4096", "8192"})
    cmboMMCCacheSize->addItem(QString::fromLatin1(strSize), QString::fromLatin1(strSize).toUInt() * 1024);
  cmboMMCCacheSize->setCurrentText(QStringLiteral("256"));
}

// Registering the box here is all a setting needs to be loaded and stored, because
// WriteSettingsToForm and ReadSettingsFromForm walk the list. The id must be the setting's own, or
// two widgets would overwrite each other's value.
QCheckBox* TfrmSettings::BoundCheckBox(TSettingId id, const char* strName, const QString& strCaption) {
  auto* pBox = new QCheckBox(strCaption, this);
  pBox->setObjectName(QString::fromLatin1(strName));
  FaChecks.push_back({id, pBox});
  return pBox;
}

// Range and step do more than limit the arrows: WriteSettingsToForm rounds a stored value to the
// grid that starts at intMin and advances by intStep.
QSpinBox* TfrmSettings::BoundSpinBox(TSettingId id, const char* strName, int intMin, int intMax, int intStep) {
  auto* pSpin = new QSpinBox(this);
  pSpin->setObjectName(QString::fromLatin1(strName));
  pSpin->setRange(intMin, intMax);
  pSpin->setSingleStep(intStep);
  // Only the arrows change it: every value shown is one the program accepts.
  pSpin->findChild<QLineEdit*>()->setReadOnly(true);
  FaSpins.push_back({id, pSpin});
  return pSpin;
}

QLineEdit* TfrmSettings::BoundLineEdit(TSettingId id, const char* strName) {
  auto* pEdit = new QLineEdit(this);
  pEdit->setObjectName(QString::fromLatin1(strName));
  FaTexts.push_back({id, pEdit});
  return pEdit;
}

QWidget* TfrmSettings::BuildSystemPage() {
  auto* pPage = new QWidget(this);
  pPage->setObjectName(QStringLiteral("tbshtGeneral"));
  cmboDrives = new QComboBox(pPage);
  cmboDrives->setObjectName(QStringLiteral("cmboDrives"));
  cmboDrives->setMinimumContentsLength(24);
  cmboMMCCacheSize = new QComboBox(pPage);
  cmboMMCCacheSize->setObjectName(QStringLiteral("cmboMMCCacheSize"));
  auto* pCache = new QHBoxLayout;
  pCache->addWidget(cmboMMCCacheSize);
  pCache->addWidget(new QLabel(QStringLiteral("Kb"), pPage));
  pCache->addStretch();
  auto* pForm = new QFormLayout;
  pForm->addRow(QStringLiteral("MMC Drive *"), cmboDrives);
  pForm->addRow(QStringLiteral("ZeltoExplorer Cachesize *"), pCache);

  chkbxUseDeletedItems = BoundCheckBox(TSettingId::UseDeletedObjects, "chkbxUseDeletedItems",
                                       QStringLiteral("Use 'Deleted objects' when deleting objects"));
  chkbxRewriteObjectHeader = BoundCheckBox(TSettingId::RewriteObjectHeader, "chkbxRewriteObjectHeader",
                                           QStringLiteral("Rewrite objectheader when deleting objects"));
  // The box below depends on this one. The handler also reads the overwrite boxes of the
  // Add/Import page, which exist by the time the user can click.
  connect(chkbxUseDeletedItems, &QCheckBox::toggled, this, &TfrmSettings::UpdateDependentStates);

  auto* pLayout = new QVBoxLayout(pPage);
  pLayout->addLayout(pForm);
  pLayout->addWidget(BoundCheckBox(TSettingId::ReuseDeletedSpace, "chkbxReuseDeletedSpace",
                                   QStringLiteral("Reuse deleted space when adding objects")));
  pLayout->addWidget(chkbxUseDeletedItems);
  pLayout->addWidget(Indented(chkbxRewriteObjectHeader, pPage));
  pLayout->addStretch();
  pLayout->addWidget(Note(kReloadNote, pPage));
  return pPage;
}

QWidget* TfrmSettings::BuildViewerPage() {
  auto* pPage = new QWidget(this);
  pPage->setObjectName(QStringLiteral("tbshtViewer"));
  auto* pForm = new QFormLayout;
  pForm->addRow(QStringLiteral("Maximum node-breaks *"),
                BoundSpinBox(TSettingId::TreeMaxNodeBreaks, "edtNodebreaksMax", 0, 10, 1));
  auto* pHex = new QGroupBox(QStringLiteral("Hexview"), pPage);
  auto* pHexForm = new QFormLayout(pHex);
  pHexForm->addRow(QStringLiteral("Bytes per row"),
                   BoundSpinBox(TSettingId::HexBytesPerRow, "edtHexBytesperrow", 4, 32, 1));
  // The arrows offer 256, 512 and so on up to 2048.
  pHexForm->addRow(QStringLiteral("Total bytes"),
                   BoundSpinBox(TSettingId::HexBytesTotal, "edtHexBytestotal", 256, 2048, 256));
  auto* pLayout = new QVBoxLayout(pPage);
  pLayout->addLayout(pForm);
  pLayout->addWidget(BoundCheckBox(TSettingId::AutoviewObjectDetails, "chkbxAutoviewObjectDetails",
                                   QStringLiteral("Auto-view object-details when selecting an object")));
  pLayout->addWidget(BoundCheckBox(TSettingId::ShowNumbersInHex, "chkbxShowNumbersInHex",
                                   QStringLiteral("Show Zelto size/address in hex")));
  pLayout->addWidget(pHex);
  pLayout->addStretch();
  pLayout->addWidget(Note(kReloadNote, pPage));
  return pPage;
}

QWidget* TfrmSettings::BuildEmulatorPage() {
  auto* pPage = new QWidget(this);
  pPage->setObjectName(QStringLiteral("tbshtEmulator"));
  // The path can be typed as well as picked, and the text is stored as it stands in the field.
  edtEmulatorPath = BoundLineEdit(TSettingId::EmulatorPath, "edtEmulatorPath");
  spdbtnSelectEmulatorPath = new QToolButton(pPage);
  spdbtnSelectEmulatorPath->setObjectName(QStringLiteral("spdbtnSelectEmulatorPath"));
  spdbtnSelectEmulatorPath->setText(QStringLiteral("..."));
  connect(spdbtnSelectEmulatorPath, &QToolButton::clicked, this, &TfrmSettings::SelectEmulator);
  auto* pPath = new QHBoxLayout;
  pPath->addWidget(edtEmulatorPath, 1);
  pPath->addWidget(spdbtnSelectEmulatorPath);
  auto* pForm = new QFormLayout;
  pForm->addRow(QStringLiteral("Path to emulator"), pPath);
  pForm->addRow(QStringLiteral("Commandline options"), BoundLineEdit(TSettingId::EmulatorCLO, "edtEmulatorCLO"));
  auto* pLayout = new QVBoxLayout(pPage);
  pLayout->addLayout(pForm);
  pLayout->addStretch();
  pLayout->addWidget(Note(QStringLiteral("The temporary discimage will be saved to the user TEMP directory. In the "
                                         "Commandline options, use $img$ for the imagefile."),
                          pPage));
  return pPage;
}

QWidget* TfrmSettings::BuildAddImportPage() {
  auto* pPage = new QWidget(this);
  pPage->setObjectName(QStringLiteral("tbshtAddImport"));
  chkbxImportOverwrite =
      BoundCheckBox(TSettingId::ImportOverwrite, "chkbxImportOverwrite", QStringLiteral("Overwrite existing objects"));
  chkbxAskBeforeOverwrite = BoundCheckBox(TSettingId::ImportAskBeforeOverwrite, "chkbxAskBeforeOverwrite",
                                          QStringLiteral("Ask before overwriting"));
  // Shares its handler with the deleted-objects box on the System page; each signal refreshes both
  // pairs.
  connect(chkbxImportOverwrite, &QCheckBox::toggled, this, &TfrmSettings::UpdateDependentStates);
  auto* pLayout = new QVBoxLayout(pPage);
  pLayout->addWidget(BoundCheckBox(TSettingId::GuessDistributor, "chkbxGuessDistributor",
                                   QStringLiteral("Try to guess distributor from filepath")));
  pLayout->addWidget(chkbxImportOverwrite);
  pLayout->addWidget(Indented(chkbxAskBeforeOverwrite, pPage));
  pLayout->addWidget(BoundCheckBox(TSettingId::RestorePreFormat, "chkbxRestorePreFormat",
                                   QStringLiteral("Format Zelto before restore")));
  pLayout->addStretch();
  return pPage;
}

QWidget* TfrmSettings::BuildOtherPage() {
  auto* pPage = new QWidget(this);
  pPage->setObjectName(QStringLiteral("tbshtOther"));
  auto* pLayout = new QVBoxLayout(pPage);
  pLayout->addWidget(BoundCheckBox(TSettingId::CheckForUpdates, "chkbxCheckForUpdates",
                                   QStringLiteral("Check for updates at startup")));
  pLayout->addStretch();
  return pPage;
}

// A spontaneous show event comes from the window system, for example when a minimised window is
// restored. Loading the form then would throw away what the user has entered. Any other showing
// starts from the stored settings, so edits dropped with Cancel do not come back.
void TfrmSettings::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  if (pEvent->spontaneous()) return;
  pgctrlSettings->setCurrentIndex(0);
  WriteSettingsToForm();
}

// Only the availability changes. A greyed box keeps its tick, which is still stored on OK and is
// there again when the box above it is ticked.
void TfrmSettings::UpdateDependentStates() {
  chkbxRewriteObjectHeader->setEnabled(chkbxUseDeletedItems->isChecked());
  chkbxAskBeforeOverwrite->setEnabled(chkbxImportOverwrite->isChecked());
}

// Compares the item data, as the visible text may carry the "(not present)" suffix. The loop stops
// before the image item, and -1 means the drive is not listed.
int TfrmSettings::DriveItem(const QString& strDrive) const {
  for (int i = 0; i < cmboDrives->count() - 1; ++i)
    if (cmboDrives->itemData(i).toString() == strDrive) return i;
  return -1;
}

// With three items the new one goes to index 2 and the image item moves to 3. Indices of the
// drives before it stay valid, FintLastDriveIndex among them.
int TfrmSettings::AddDriveItem(const QString& strDrive, const QString& strText) {
  const int intItem = cmboDrives->count() - 1;
  cmboDrives->insertItem(intItem, strText, strDrive);
  return intItem;
}

void TfrmSettings::WriteSettingsToForm() {
  // The stored drive stays chosen even when it is no candidate now (unplugged, or
  // an image file): OK must never quietly switch to another device, which the
  // next reload would open and a format would write to.
  const QString strDrive = FromStd(FrSettings.strMMCDrive());
  // With no stored drive the current item is left alone, which on the first showing is the
  // preselected candidate.
  int intDrive = strDrive.isEmpty() ? -1 : DriveItem(strDrive);
  // An existing image file is listed under its path, anything else with the suffix. The suffix is
  // in the text only; the data holds the plain path, and that is what OK stores.
  if (intDrive < 0 && !strDrive.isEmpty())
    intDrive =
        AddDriveItem(strDrive, QFileInfo(strDrive).isFile() ? strDrive : strDrive + QStringLiteral(" (not present)"));
  if (intDrive >= 0) cmboDrives->setCurrentIndex(intDrive);
  FintLastDriveIndex = cmboDrives->currentIndex();
  // Cleared on every load, after the selection above, so that it is set only by a choice the user
  // makes in DriveChosen.
  FlDriveChosen = false;

  // Likewise a cache size that is none of the list's.
  const std::uint32_t intCache = FrSettings.intMMCCacheSize();
  int intCacheItem = cmboMMCCacheSize->findData(intCache);
  // A size of 3072 is added as "3", and 1536, no whole number of Kb, as "1536 bytes". A stored 0
  // adds nothing and leaves the current item selected.
  if (intCacheItem < 0 && intCache > 0) {
    const QString strText =
        intCache % 1024 == 0 ? QString::number(intCache / 1024) : QStringLiteral("%1 bytes").arg(intCache);
    cmboMMCCacheSize->addItem(strText, intCache);
    intCacheItem = cmboMMCCacheSize->count() - 1;
  }
  if (intCacheItem >= 0) cmboMMCCacheSize->setCurrentIndex(intCacheItem);

  for (const TRCheckBinding& r : FaChecks) r.pBox->setChecked(SettingNumber(FrSettings, SettingRow(r.id)) != 0);
  for (TRSpinBinding& r : FaSpins) {
    // A stored value off the field's range or step shows as the nearest one it
    // offers, and is kept unless the user changes the field.
    r.intStored = SettingNumber(FrSettings, SettingRow(r.id));
    const int intStep = r.pSpin->singleStep();
    // Clamping comes first, so the rounded result fits an int whatever was stored. For the range
    // 256 to 2048 in steps of 256, a stored 1000 gives (1000 - 256 + 128) / 256 = 3 steps and
    // shows 1024; a stored 5000 is clamped to 2048 and shows that.
    const std::int64_t intClamped = std::clamp<std::int64_t>(r.intStored, r.pSpin->minimum(), r.pSpin->maximum());
    const std::int64_t intSteps = (intClamped - r.pSpin->minimum() + intStep / 2) / intStep;
    // The upper limit is applied again because rounding up could pass it where the range is no
    // whole number of steps.
    r.intShown = static_cast<int>(std::min<std::int64_t>(r.pSpin->minimum() + intSteps * intStep, r.pSpin->maximum()));
    r.pSpin->setValue(r.intShown);
  }
  for (const TRTextBinding& r : FaTexts) r.pEdit->setText(FromStd(SettingText(FrSettings, SettingRow(r.id))));
  // Called directly because toggled is not emitted when setChecked leaves a box as it was.
  UpdateDependentStates();
}

// Relies on WriteSettingsToForm having run, since the spin boxes are judged against the values it
// remembered.
void TfrmSettings::ReadSettingsFromForm() {
  const int intDrive = cmboDrives->currentIndex();
  // Neither an empty selection (-1) nor the image item names a drive; both store an empty string.
  const bool lDriveChosen = intDrive >= 0 && intDrive < cmboDrives->count() - 1;
  FrSettings.strCZeltoDrive = lDriveChosen ? cmboDrives->itemData(intDrive).toString().toStdString() : std::string();
  if (cmboMMCCacheSize->currentIndex() >= 0) FrSettings.intCMMCCacheSize = cmboMMCCacheSize->currentData().toUInt();
  for (const TRCheckBinding& r : FaChecks) SetSettingNumber(FrSettings, SettingRow(r.id), r.pBox->isChecked());
  // A field still at its shown value writes back the stored one: 1000 shown as 1024 stays 1000.
  // Stepping away and back to 1024 counts as unchanged too.
  for (const TRSpinBinding& r : FaSpins)
    SetSettingNumber(FrSettings, SettingRow(r.id), r.pSpin->value() == r.intShown ? r.intStored : r.pSpin->value());
  for (const TRTextBinding& r : FaTexts) SetSettingText(FrSettings, SettingRow(r.id), r.pEdit->text().toStdString());
}

// An ordinary drive is just remembered. The image item opens the file picker, and the chosen path
// becomes a drive item of its own, so the selection does not rest on the image item.
void TfrmSettings::DriveChosen(int intIndex) {
  if (intIndex != cmboDrives->count() - 1) {
    FintLastDriveIndex = intIndex;
    FlDriveChosen = true;
    return;
  }
  const QString strImage =
      FfnPickFile(QStringLiteral("Select card image..."),
                  {QStringLiteral("Card images (*.img *.mmc *.bin)"), QStringLiteral("All files (*)")});
  if (strImage.isEmpty()) {
    // The combo box already stands on the image item, so a cancelled pick has to put the previous
    // choice back; -1 restores an empty selection.
    cmboDrives->setCurrentIndex(FintLastDriveIndex);
    return;
  }
  // Picking an image that is already listed selects its item instead of adding a second one.
  int intExisting = DriveItem(strImage);
  if (intExisting < 0) intExisting = AddDriveItem(strImage, strImage);
  cmboDrives->setCurrentIndex(intExisting);
  FintLastDriveIndex = intExisting;
  FlDriveChosen = true;
}

void TfrmSettings::SelectEmulator() {
#ifdef Q_OS_WIN
  const QStringList aFilters{QStringLiteral("Executables (*.exe *.com *.bat)"), QStringLiteral("All files (*.*)")};
#else
  // Programs carry no extension here: any file, and then the executable bit.
  const QStringList aFilters{QStringLiteral("All files (*)")};
#endif
  const QString strPath = FfnPickFile(QStringLiteral("Select emulator..."), aFilters);
  if (strPath.isEmpty()) return;
#ifndef Q_OS_WIN
  const QFileInfo info(strPath);
  // Folders usually have the executable bit as well, so the test for a regular file is needed
  // besides it. A refused file leaves the path field as it was.
  if (!info.isFile() || !info.isExecutable()) {
    FrMessages.Error("The file '" + strPath.toStdString() + "' is not a program that can be run.");
    return;
  }
#endif
  edtEmulatorPath->setText(strPath);
}

// The order matters: the form goes into the settings object, that object is written to the key,
// and only then does QDialog's accept close the window.
void TfrmSettings::Accept() {
  ReadSettingsFromForm();
  FrSettings.WriteSettingsToRegistry(FrKey);
  accept();
}
