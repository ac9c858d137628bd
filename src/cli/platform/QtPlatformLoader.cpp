#include "cli/platform/QtPlatformLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "core/settings/NativeSettingsFile.h"
#include "core/settings/PlainIniSettings.h"
#include "qtplatform/QtPlatformModule.h"

namespace {

bool FileExists(const std::string& strPath) {
  struct stat st {};
  return ::stat(strPath.c_str(), &st) == 0;
}

// The folder of the running program itself, never one named by the environment.
std::string ProgramFolder() {
  char aPath[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", aPath, sizeof aPath - 1);
  if (n <= 0) return {};
  const std::string strPath(aPath, static_cast<std::size_t>(n));
  const std::size_t intSlash = strPath.rfind('/');
  return intSlash == std::string::npos ? std::string() : strPath.substr(0, intSlash);
}

// The file's text, or nothing when it cannot be read (missing, a folder, no access).
std::optional<std::string> ReadWholeFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// A text the module returned, freed by the module.
std::string TakeText(const TRQtPlatformApi& rApi, char* pText) {
  std::string str = pText ? pText : "";
  if (pText) rApi.FreeText(pText);
  return str;
}

// The module's settings store behind the settings key.
class TModuleSettingsKey final : public TSettingsKey {
 public:
  TModuleSettingsKey(const TRQtPlatformApi& rApi, void* pSettings) : FrApi(rApi), FpSettings(pSettings) {}
  ~TModuleSettingsKey() override { FrApi.FreeSettings(FpSettings); }
  TModuleSettingsKey(const TModuleSettingsKey&) = delete;
  TModuleSettingsKey& operator=(const TModuleSettingsKey&) = delete;

  bool OpenKey() override { return FrApi.OpenKey(FpSettings) != 0; }
  void CloseKey() override { FrApi.CloseKey(FpSettings); }
  bool ValueExists(const std::string& strName) override { return FrApi.ValueExists(FpSettings, strName.c_str()) != 0; }
  std::string ReadString(const std::string& strName) override {
    return TakeText(FrApi, FrApi.ReadString(FpSettings, strName.c_str()));
  }
  bool TryReadInteger(const std::string& strName, std::int64_t& intValue) override {
    long long intRead = 0;
    if (FrApi.TryReadInteger(FpSettings, strName.c_str(), &intRead) == 0) return false;
    intValue = intRead;
    return true;
  }
  std::int64_t ReadInteger(const std::string& strName) override {
    std::int64_t intValue = 0;
    return TryReadInteger(strName, intValue) ? intValue : 0;
  }
  bool ReadBool(const std::string& strName) override { return ReadInteger(strName) != 0; }
  void WriteString(const std::string& strName, const std::string& strValue) override {
    FrApi.WriteString(FpSettings, strName.c_str(), strValue.c_str());
  }
  void WriteInteger(const std::string& strName, std::int64_t intValue) override {
    FrApi.WriteInteger(FpSettings, strName.c_str(), intValue);
  }
  void WriteBool(const std::string& strName, bool lValue) override { WriteInteger(strName, lValue ? 1 : 0); }

 private:
  const TRQtPlatformApi& FrApi;
  void* FpSettings;
};

// The module's UDisks2 broker, loaded when it is first asked.
class TLazyDeviceBroker final : public TDeviceAccessBroker {
 public:
  explicit TLazyDeviceBroker(TQtPlatformLoader& rLoader) : FrLoader(rLoader) {}
  ~TLazyDeviceBroker() override {
    if (FpBroker) FpApi->FreeBroker(FpBroker);
  }
  TLazyDeviceBroker(const TLazyDeviceBroker&) = delete;
  TLazyDeviceBroker& operator=(const TLazyDeviceBroker&) = delete;

  TOpenResult OpenDevice(const std::string& strPath, bool lWrite, bool lExclusive, int& intHandle,
                         std::string& strReason) override {
    if (!Broker()) {
      strReason = FstrError;
      return TOpenResult::Failed;
    }
    char* pReason = nullptr;
    const int intResult = FpApi->OpenDevice(FpBroker, strPath.c_str(), lWrite ? 1 : 0, lExclusive ? 1 : 0,
                                            &intHandle, &pReason);
    strReason = TakeText(*FpApi, pReason);
    if (intResult == 0) return TOpenResult::Opened;
    return intResult == 1 ? TOpenResult::InUse : TOpenResult::Failed;
  }
  bool ListRemovableDrives(std::vector<std::string>& aDrives) override {
    if (!Broker()) return false;
    char* pDrives = nullptr;
    if (FpApi->ListRemovableDrives(FpBroker, &pDrives) == 0) return false;
    const std::string strDrives = TakeText(*FpApi, pDrives);
    aDrives.clear();
    std::size_t intStart = 0;
    for (std::size_t intEnd; (intEnd = strDrives.find('\n', intStart)) != std::string::npos; intStart = intEnd + 1)
      aDrives.push_back(strDrives.substr(intStart, intEnd - intStart));
    return true;
  }

 private:
  bool Broker() {
    if (!FlTried) {
      FlTried = true;
      FpApi = FrLoader.Api(FstrError);
      if (FpApi) FpBroker = FpApi->NewBroker();
      if (!FpBroker && FstrError.empty()) FstrError = "The device service cannot be asked by this build of zelto.";
    }
    return FpBroker != nullptr;
  }

  TQtPlatformLoader& FrLoader;
  const TRQtPlatformApi* FpApi = nullptr;
  void* FpBroker = nullptr;
  bool FlTried = false;
  std::string FstrError;
};

}  // namespace

const TRQtPlatformApi* TQtPlatformLoader::Api(std::string& strError) {
  if (!FlTried) {
    FlTried = true;
    const std::string strFolder = ProgramFolder();
    void* pModule = nullptr;
    // Beside the program in the build tree; in the library folder once installed.
    for (const std::string& strPath : {strFolder + "/" + kQtPlatformModuleFile,
                                       strFolder + "/" ZELTO_QTPLATFORM_FROM_BIN "/" + kQtPlatformModuleFile}) {
      if (strFolder.empty() || !FileExists(strPath)) continue;
      pModule = ::dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!pModule) {
        const char* pError = ::dlerror();
        FstrLoadError = pError ? pError : strPath;
      }
      break;
    }
    if (pModule) {
      // The module stays loaded for the rest of the run: its objects live that long.
      if (void* pFunction = ::dlsym(pModule, kQtPlatformApiSymbol))
        FpApi = reinterpret_cast<TQtPlatformApiFunction>(pFunction)();
      if (!FpApi) FstrLoadError = std::string("it lacks ") + kQtPlatformApiSymbol;
    } else if (FstrLoadError.empty()) {
      FstrLoadError = "it was not found";
    }
  }
  if (!FpApi)
    strError = std::string("The part of zelto that uses Qt (") + kQtPlatformModuleFile + ") could not be loaded: " +
               FstrLoadError + ".";
  return FpApi;
}

std::unique_ptr<TSettingsKey> TQtPlatformLoader::NewQtSettingsKey(const std::string& strIniFile, bool lValuesRead) {
  std::string strError;
  const TRQtPlatformApi* pApi = Api(strError);
  void* pSettings = pApi ? pApi->NewSettings(strIniFile.empty() ? nullptr : strIniFile.c_str()) : nullptr;
  if (!pSettings) {
    if (strError.empty()) strError = "The settings store could not be made.";
    FrMessages.Warning(lValuesRead ? "Warning - The settings could not be saved.\n" + strError
                                   : "Warning - The settings could not be read, so the defaults are used.\n" + strError);
    return nullptr;
  }
  return std::make_unique<TModuleSettingsKey>(*pApi, pSettings);
}

std::unique_ptr<TSettingsKey> TQtPlatformLoader::OpenSettingsKey() {
  const char* pIniFile = std::getenv("ZELTO_SETTINGS_FILE");
  const std::string strNamed = pIniFile ? pIniFile : "";
  const std::optional<std::string> strFile =
      !strNamed.empty() ? strNamed
                        : SoleNativeSettingsFile({[](const char* pName) -> std::optional<std::string> {
                                                    const char* pValue = std::getenv(pName);
                                                    if (!pValue) return std::nullopt;
                                                    return std::string(pValue);
                                                  },
                                                  FileExists});
  if (strFile) {
    if (const std::optional<std::string> strText = ReadWholeFile(*strFile)) {
      if (auto aValues = ReadPlainIniValues(*strText))
        return std::make_unique<TPlainIniSettingsKey>(std::move(*aValues),
                                                      [this, strNamed] { return NewQtSettingsKey(strNamed, true); });
    }
  }
  std::unique_ptr<TSettingsKey> pKey = NewQtSettingsKey(strNamed, false);
  if (pKey) return pKey;
  // No store at all: a key with no values that drops every write, so the defaults apply.
  return std::make_unique<TPlainIniSettingsKey>(std::map<std::string, std::string>{}, nullptr);
}

std::unique_ptr<TDeviceAccessBroker> TQtPlatformLoader::NewDeviceBroker() {
  return std::make_unique<TLazyDeviceBroker>(*this);
}
