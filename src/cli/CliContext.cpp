#include "cli/CliContext.h"

#include <clocale>
#include <locale>

#include "core/settings/CandidateDrives.h"
#include "core/settings/SettingTable.h"
#ifdef _WIN32
#include "winsettings/RegistrySettingsKey.h"
#elif defined(ZELTO_LAZY_QT)
#include "cli/platform/QtPlatformLoader.h"
#else
#include "qtsettings/QtSettingsKey.h"
#endif
#ifdef ZELTO_HAVE_UDISKS
#include "qtudisks/UDisksBroker.h"
#endif

TCliContext::TCliContext(const TRCliGlobalOptions& rOptions)
    : FrOptions(rOptions), FrMessages(rOptions.lYes, rOptions.lNo) {
#ifdef ZELTO_LAZY_QT
  FpQtPlatform = std::make_unique<TQtPlatformLoader>(FrMessages);
  FpBroker = FpQtPlatform->NewDeviceBroker();
#elif defined(ZELTO_HAVE_UDISKS)
  FpBroker = std::make_unique<TUDisksBroker>();
#endif
}

TCliContext::~TCliContext() = default;

const TZeltoExplorerSettings& TCliContext::Settings() {
  if (!FrSettings) {
    FrSettings.emplace();
#ifdef ZELTO_LAZY_QT
    std::unique_ptr<TSettingsKey> pKey = FpQtPlatform->OpenSettingsKey();
#else
    std::unique_ptr<TSettingsKey> pKey = OpenApplicationSettingsKey();
#endif
    // Probing the drives opens devices, so it is done only when the key has no drive yet.
    bool lHasDrive = true;
    if (pKey->OpenKey()) {
      lHasDrive = pKey->ValueExists(SettingRow(TSettingId::MMCDrive).strKeyName);
      pKey->CloseKey();
    }
    std::string strPreselected;
    // The drives are probed without the broker: polkit would otherwise ask before anything was chosen.
    if (!lHasDrive)
      strPreselected = EnumeratePossibleMMCDrives("", OpenPlatformBlockDevice, FpBroker.get()).strPreselectedDrive();
    FrSettings->ReadSettingsFromRegistry(*pKey, strPreselected);
    if (FrOptions.strDevice) FrSettings->strCZeltoDrive = *FrOptions.strDevice;
  }
  return *FrSettings;
}

TZelto* TCliContext::OpenCard(TCardNeed need, TCardAccess access) {
  const std::string strDrive = Settings().strMMCDrive();
  if (strDrive.empty()) {
    FrMessages.Error("No card drive is configured. Name the card with -d DEVICE.");
    return nullptr;
  }
  return OpenCardAt(strDrive, need, access);
}

TZelto* TCliContext::OpenCardAt(const std::string& strDrive, TCardNeed need, TCardAccess access) {
  const TZeltoExplorerSettings& rSettings = Settings();
  FpZelto = std::make_unique<TZelto>(rSettings, FrMessages, PlatformBlockDeviceFactory(FpBroker.get()));
  if (!FpZelto->Initialize(rSettings.intMMCCacheSize(), strDrive, access)) return nullptr;  // the store said why
  if (!FpZelto->lValidDevice()) {
    FrMessages.Error("Error - There is no card in '" + DriveDisplayName(strDrive) + "'.");
    return nullptr;
  }
  if (need == TCardNeed::Catalogue && !FpZelto->lValidZelto()) {
    // The store has shown the device error or the damage; only a card that was read
    // and holds no catalogue is one that formatting would prepare.
    if (FpZelto->lUnreadable())
      FrMessages.Error("Error - The card in '" + DriveDisplayName(strDrive) +
                       "' could not be read, so nothing was done.");
    else if (!FpZelto->lDamagedCatalogue())
      FrMessages.Error("Error - The card in '" + DriveDisplayName(strDrive) +
                       "' holds no Zelto catalogue. 'zelto format' prepares it.");
    return nullptr;
  }
  // A command that writes is refused once, before it starts, on a card that must
  // not be written (an unformatted card may be formatted or restored).
  if (access == TCardAccess::Write && need != TCardNeed::Mending && !FpZelto->CheckWritable()) return nullptr;
  return FpZelto.get();
}

bool TCliContext::FlushCard() {
  if (!FpZelto) return true;
  if (FpZelto->FlushMMCDevice()) return true;
  FrMessages.Error("Error - The changes could not be written to the card in '" +
                   DriveDisplayName(FpZelto->strDeviceName()) + "'.");
  // Give them up, so that closing the store does not try and report again.
  FpZelto->FlushMMCDevice(false);
  return false;
}

std::string TCliContext::strThousandsSeparator() const {
  constexpr char kFallback[] = ",";
  try {
    const std::locale user("");
    const auto& rPunct = std::use_facet<std::numpunct<wchar_t>>(user);
    if (rPunct.grouping().empty()) return kFallback;
    const auto ch = static_cast<std::uint32_t>(rPunct.thousands_sep());
    // The separator as UTF-8 (a French locale uses a narrow no-break space).
    std::string strSeparator;
    if (ch < 0x80) {
      strSeparator += static_cast<char>(ch);
    } else if (ch < 0x800) {
      strSeparator += static_cast<char>(0xC0 | (ch >> 6));
      strSeparator += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
      strSeparator += static_cast<char>(0xE0 | (ch >> 12));
      strSeparator += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      strSeparator += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      return kFallback;
    }
    return strSeparator;
  } catch (const std::exception&) {
    return kFallback;  // a locale the system does not know
  }
}
