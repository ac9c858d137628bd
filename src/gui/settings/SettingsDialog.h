#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/settings/CandidateDrives.h"
#include "core/settings/SettingTable.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKey.h"
#include "core/ui/UserMessages.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

// "ZeltoExplorer - Settings": the one place where the user changes the
// preferences. Its controls are bound to rows of the settings table, so filling
// the form, reading it back and the stored key names come from one place.
class TfrmSettings : public QDialog {
  Q_OBJECT

 public:
  // Picks an existing file: the chosen path, or empty when cancelled. Tests pass their own.
  using TPickFile = std::function<QString(const QString& strTitle, const QStringList& aNameFilters)>;

  TfrmSettings(TZeltoExplorerSettings& rSettings, TSettingsKey& rKey, TUserMessages& rMessages,
               const TRCandidateDrives& rDrives, QWidget* pParent = nullptr, TPickFile fnPickFile = {});

  // Copies every setting into its control, and back (OK does the second and
  // then writes the key).
  void WriteSettingsToForm();
  void ReadSettingsFromForm();

  // The user picked a drive or card image in this showing (even the one it showed):
  // after OK it takes over from a card named for this run only.
  bool lDriveChosen() const { return FlDriveChosen; }

  // The item of the drive list that asks for a card image file.
  static QString CardImageItemText() { return QStringLiteral("Card image file..."); }

 protected:
  void showEvent(QShowEvent* pEvent) override;

 private:
  struct TRCheckBinding {
    TSettingId id;
    QCheckBox* pBox;
  };
  struct TRSpinBinding {
    TSettingId id;
    QSpinBox* pSpin;
    std::int64_t intStored = 0;  // the setting when the form was filled
    int intShown = 0;            // what the field showed for it
  };
  struct TRTextBinding {
    TSettingId id;
    QLineEdit* pEdit;
  };

  QWidget* BuildSystemPage();
  QWidget* BuildViewerPage();
  QWidget* BuildEmulatorPage();
  QWidget* BuildAddImportPage();
  QWidget* BuildOtherPage();
  QCheckBox* BoundCheckBox(TSettingId id, const char* strName, const QString& strCaption);
  QSpinBox* BoundSpinBox(TSettingId id, const char* strName, int intMin, int intMax, int intStep);
  QLineEdit* BoundLineEdit(TSettingId id, const char* strName);
  void UpdateDependentStates();
  void DriveChosen(int intIndex);
  int DriveItem(const QString& strDrive) const;
  int AddDriveItem(const QString& strDrive, const QString& strText);
  void SelectEmulator();
  void Accept();

  TZeltoExplorerSettings& FrSettings;
  TSettingsKey& FrKey;
  TUserMessages& FrMessages;
  TPickFile FfnPickFile;
  int FintLastDriveIndex = -1;
  bool FlDriveChosen = false;

  std::vector<TRCheckBinding> FaChecks;
  std::vector<TRSpinBinding> FaSpins;  // filled by the form, kept for reading it back
  std::vector<TRTextBinding> FaTexts;

  QTabWidget* pgctrlSettings;
  QComboBox* cmboDrives;
  QComboBox* cmboMMCCacheSize;
  QCheckBox* chkbxUseDeletedItems;
  QCheckBox* chkbxRewriteObjectHeader;
  QCheckBox* chkbxImportOverwrite;
  QCheckBox* chkbxAskBeforeOverwrite;
  QLineEdit* edtEmulatorPath;
  QToolButton* spdbtnSelectEmulatorPath;
};
