/*
 * Keeps the settings as values of one registry key of the current user. OpenKey stores the handle
 * in FhKey; without it reads find nothing and writes do nothing. QueryValue fetches a value's type
 * and raw bytes, which TextOf and TryReadInteger interpret, while SetValue passes each write to
 * the registry at once. Names and texts are UTF-8 for the caller and UTF-16 in the registry, with
 * Widen and Narrow in between.
 */
#include "winsettings/RegistrySettingsKey.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "winsettings/IniSettingsKey.h"

namespace {

std::wstring Widen(const std::string& strText) {
  // The conversion call treats a length of 0 as an error, so an empty text is answered before it.
  if (strText.empty()) return {};
  // The first call only measures and the second fills the buffer. As the length is given, no
  // terminating zero is counted: the two bytes of é give one wchar_t. A failed conversion gives an
  // empty text.
  const int n = MultiByteToWideChar(CP_UTF8, 0, strText.data(), static_cast<int>(strText.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, strText.data(), static_cast<int>(strText.size()), w.data(), n);
  return w;
}

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string str(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), str.data(), n, nullptr, nullptr);
  return str;
}

HKEY Key(void* h) { return static_cast<HKEY>(h); }

// The value's type and bytes; false when it is missing.
bool QueryValue(void* hKey, const std::string& strName, DWORD& intType, std::vector<BYTE>& aData) {
  if (!hKey) return false;
  const std::wstring wName = Widen(strName);
  DWORD intSize = 0;
  if (RegQueryValueExW(Key(hKey), wName.c_str(), nullptr, &intType, nullptr, &intSize) != ERROR_SUCCESS) return false;
  // Room for a terminating zero that a hand-made REG_SZ may lack.
  aData.assign(intSize + sizeof(wchar_t), 0);
  // intSize still holds the measured size, so a value that grew between the two calls fails here
  // and reads as missing. The resize cuts the spare bytes off again, as TryReadInteger compares
  // exact sizes: a REG_DWORD has 6 bytes in the buffer and then 4.
  return RegQueryValueExW(Key(hKey), wName.c_str(), nullptr, &intType, aData.data(), &intSize) == ERROR_SUCCESS &&
         (aData.resize(intSize), true);
}

std::wstring TextOf(const std::vector<BYTE>& aData) {
  // The division drops an odd last byte. The text ends at the first zero: "ab" stored with its
  // zero is 6 bytes or 3 units, cut to 2.
  std::wstring w(aData.size() / sizeof(wchar_t), L'\0');
  if (!w.empty()) std::memcpy(w.data(), aData.data(), w.size() * sizeof(wchar_t));
  const std::size_t intEnd = w.find(L'\0');
  if (intEnd != std::wstring::npos) w.resize(intEnd);
  return w;
}

// intSize counts bytes, not characters, and for a text it includes the terminating zero.
void SetValue(void* hKey, const std::string& strName, DWORD intType, const void* pData, std::size_t intSize) {
  if (!hKey) return;
  RegSetValueExW(Key(hKey), Widen(strName).c_str(), 0, intType, static_cast<const BYTE*>(pData),
                 static_cast<DWORD>(intSize));
}

}  // namespace

TRegistrySettingsKey::TRegistrySettingsKey() : TRegistrySettingsKey("Software\\Orvan\\ZeltoExplorer") {}

TRegistrySettingsKey::TRegistrySettingsKey(const std::string& strSubKey) : FstrSubKey(strSubKey) {}

TRegistrySettingsKey::~TRegistrySettingsKey() { CloseKey(); }

bool TRegistrySettingsKey::OpenKey() {
  // Opening again would overwrite the handle and leak the first one.
  if (FhKey) return true;
  HKEY hKey = nullptr;
  // This opens the key or creates it, so the first start on a machine works too. The rights cover
  // reading and setting values only.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(FstrSubKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
    return false;
  FhKey = hKey;
  return true;
}

void TRegistrySettingsKey::CloseKey() {
  if (!FhKey) return;
  RegCloseKey(Key(FhKey));
  // A null handle lets the key be opened again and makes the destructor's CloseKey do nothing.
  FhKey = nullptr;
}

bool TRegistrySettingsKey::ValueExists(const std::string& strName) {
  // With no place given for type or data, the call only tells whether the value exists.
  return FhKey &&
         RegQueryValueExW(Key(FhKey), Widen(strName).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::string TRegistrySettingsKey::ReadString(const std::string& strName) {
  DWORD intType = 0;
  std::vector<BYTE> aData;
  if (!QueryValue(FhKey, strName, intType, aData)) return {};
  // Variables in a REG_EXPAND_SZ text are returned as they are written, not expanded.
  if (intType == REG_SZ || intType == REG_EXPAND_SZ) return Narrow(TextOf(aData));
  std::int64_t intValue = 0;
  // A stored number reads as decimal text, so a REG_DWORD of 5 gives "5". A type that is neither
  // text nor number gives an empty text.
  return TryReadInteger(strName, intValue) ? std::to_string(intValue) : std::string();
}

bool TRegistrySettingsKey::TryReadInteger(const std::string& strName, std::int64_t& intValue) {
  DWORD intType = 0;
  std::vector<BYTE> aData;
  if (!QueryValue(FhKey, strName, intType, aData)) return false;
  // The registry does not tie the type to a length, so the size is checked before copying. The
  // bytes FF FF FF FF read as -1.
  if (intType == REG_DWORD && aData.size() == sizeof(std::int32_t)) {
    std::int32_t intRead = 0;  // signed, as QSettings reads a REG_DWORD back
    std::memcpy(&intRead, aData.data(), sizeof intRead);
    intValue = intRead;
    return true;
  }
  if (intType == REG_QWORD && aData.size() == sizeof(std::int64_t)) {
    std::memcpy(&intValue, aData.data(), sizeof intValue);
    return true;
  }
  if (intType != REG_SZ && intType != REG_EXPAND_SZ) return false;
  // A number or a yes/no word kept as text (a hand-edited key) reads as the INI file's would.
  return zelto::ParseSettingInteger(Narrow(TextOf(aData)), intValue);
}

std::int64_t TRegistrySettingsKey::ReadInteger(const std::string& strName) {
  std::int64_t intValue = 0;
  // A missing value and a stored 0 look the same here; TryReadInteger tells them apart.
  return TryReadInteger(strName, intValue) ? intValue : 0;
}

bool TRegistrySettingsKey::ReadBool(const std::string& strName) { return ReadInteger(strName) != 0; }

void TRegistrySettingsKey::WriteString(const std::string& strName, const std::string& strValue) {
  const std::wstring w = Widen(strValue);
  // The size takes in the terminating zero, which c_str() guarantees: "ab" is written as 6 bytes.
  SetValue(FhKey, strName, REG_SZ, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
}

void TRegistrySettingsKey::WriteInteger(const std::string& strName, std::int64_t intValue) {
  // The limits are the signed ones because TryReadInteger reads a REG_DWORD as signed. 3000000000
  // would come back as -1294967296, so it is stored as a REG_QWORD.
  if (intValue >= std::numeric_limits<std::int32_t>::min() && intValue <= std::numeric_limits<std::int32_t>::max()) {
    const std::int32_t int32 = static_cast<std::int32_t>(intValue);
    SetValue(FhKey, strName, REG_DWORD, &int32, sizeof int32);
  } else {
    SetValue(FhKey, strName, REG_QWORD, &intValue, sizeof intValue);
  }
}

void TRegistrySettingsKey::WriteBool(const std::string& strName, bool lValue) { WriteInteger(strName, lValue ? 1 : 0); }

std::unique_ptr<TSettingsKey> OpenApplicationSettingsKey() {
  // The wide variant keeps a path with characters outside the ANSI code page intact. A variable
  // that is set but empty counts as not set.
  const wchar_t* pIniFile = _wgetenv(L"ZELTO_SETTINGS_FILE");
  if (pIniFile && *pIniFile) return std::make_unique<TIniSettingsKey>(std::filesystem::path(pIniFile));
  // Either key is returned unopened, so the caller has to call OpenKey before reading or writing.
  return std::make_unique<TRegistrySettingsKey>();
}
