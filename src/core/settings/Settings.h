#pragma once
// Every preference of the program, loaded from and saved to one settings key.

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/SettingsKey.h"

class TZeltoExplorerSettings {
 public:
  // Every number zero, every yes/no field no, both texts empty until read.
  TZeltoExplorerSettings() = default;
  virtual ~TZeltoExplorerSettings() = default;

  // strPreselectedDrive is the default for a missing "MMCDrive".
  void ReadSettingsFromRegistry(TSettingsKey& key, const std::string& strPreselectedDrive);
  void WriteSettingsToRegistry(TSettingsKey& key) const;
  // Every field at the value that a missing registry value gets.
  void LoadDefaults(const std::string& strPreselectedDrive);

  const std::string& strMMCDrive() const { return strCZeltoDrive; }
  std::uint32_t intMMCCacheSize() const { return intCMMCCacheSize; }
  bool lReuseDeletedSpace() const { return lPropertyReuseDeletedSpace; }
  bool lUseDeletedObjects() const { return lPropertyUseDeletedObjects; }
  bool lRewriteObjectHeader() const { return lPropertyRewriteObjectHeader; }
  std::uint8_t intTreeMaxNodeBreaks() const { return intPropertyTreeMaxNodeBreaks; }
  bool lAutoviewObjectDetails() const { return lPropertyAutoviewObjectdetails; }
  bool lShowNumbersInHex() const { return lPropertyShowNumbersInHex; }
  std::uint16_t intHexBytesTotal() const { return intPropertyHexBytesTotal; }
  std::uint16_t intHexBytesperrow() const { return intPropertyHexBytesPerRow; }
  const std::string& strEmulatorPath() const { return strPropertyEmulatorPath; }
  const std::string& strEmulatorCLO() const { return strPropertyEmulatorCLO; }
  bool lGuessDistributor() const { return lPropertyGuessDistributor; }
  bool lImportOverwrite() const { return lPropertyImportOverwrite; }
  bool lImportAskBeforeOverwrite() const { return lPropertyImportAskBeforeOverwrite; }
  bool lRestorePreFormat() const { return lPropertyRestorePreFormat; }
  bool lCheckForUpdates() const { return lPropertyCheckForUpdates; }
  // The update server's host (or base address) and the homepage; their defaults
  // are build options.
  const std::string& strUpdateServer() const { return strPropertyUpdateServer; }
  const std::string& strHomepage() const { return strPropertyHomepage; }

  // Fields are public for the two parties allowed to change them: the registry
  // load and the settings dialog (and command-line overrides).
  std::string strCZeltoDrive;
  std::uint32_t intCMMCCacheSize = 0;
  bool lPropertyReuseDeletedSpace = false;
  bool lPropertyUseDeletedObjects = false;
  bool lPropertyRewriteObjectHeader = false;
  std::uint8_t intPropertyTreeMaxNodeBreaks = 0;
  bool lPropertyAutoviewObjectdetails = false;
  bool lPropertyShowNumbersInHex = false;
  std::uint16_t intPropertyHexBytesTotal = 0;
  std::uint16_t intPropertyHexBytesPerRow = 0;
  std::string strPropertyEmulatorPath;
  std::string strPropertyEmulatorCLO;
  bool lPropertyGuessDistributor = false;
  bool lPropertyImportOverwrite = false;
  bool lPropertyImportAskBeforeOverwrite = false;
  bool lPropertyRestorePreFormat = false;
  bool lPropertyCheckForUpdates = false;
  std::string strPropertyUpdateServer;
  std::string strPropertyHomepage;
};

// The main window's placement, kept in the same key.
struct TWindowPlacement {
  int wsWindowState = 0;  // 0 normal, 1 minimised, 2 maximised
  int intWindowLeft = 100;
  int intWindowTop = 100;
  int intWindowWidth = 750;
  int intWindowHeight = 580;
  int intSplitterLeft = 260;
};

void SavePositionAndSize(TSettingsKey& key, const TWindowPlacement& rPlacement);
TWindowPlacement LoadPositionAndSize(TSettingsKey& key);
