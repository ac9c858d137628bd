#include "qtsettings/QtSettingsKey.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdlib>
#include <limits>

namespace {

QString Q(const std::string& str) { return QString::fromStdString(str); }

// Sets a value unless the store already holds it: every program start writes all
// settings back, and any set value makes QSettings rewrite and sync its file.
void SetChanged(QSettings& rSettings, const std::string& strName, const QVariant& value) {
  const QString strKey = Q(strName);
  if (rSettings.contains(strKey)) {
    const QVariant held = rSettings.value(strKey);
    if (held.typeId() != QMetaType::QStringList && held.toString() == value.toString()) return;
  }
  rSettings.setValue(strKey, value);
}

}  // namespace

TQtSettingsKey::TQtSettingsKey() = default;

TQtSettingsKey::TQtSettingsKey(const std::string& strIniFile) : FstrIniFile(strIniFile) {}

TQtSettingsKey::~TQtSettingsKey() { CloseKey(); }

bool TQtSettingsKey::OpenKey() {
  if (!FpSettings) {
    if (FstrIniFile.empty())
      FpSettings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Orvan", "ZeltoExplorer");
    else
      FpSettings = std::make_unique<QSettings>(Q(FstrIniFile), QSettings::IniFormat);
  }
  // A store that cannot be read counts as a key that does not open.
  return FpSettings->status() != QSettings::AccessError;
}

void TQtSettingsKey::CloseKey() {
  if (!FpSettings) return;
  FpSettings->sync();
  FpSettings.reset();
}

bool TQtSettingsKey::ValueExists(const std::string& strName) { return FpSettings && FpSettings->contains(Q(strName)); }

std::string TQtSettingsKey::ReadString(const std::string& strName) {
  if (!FpSettings) return {};
  const QVariant value = FpSettings->value(Q(strName));
  // A hand-edited INI line with an unquoted comma reads as a list of texts.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',').toStdString();
  return value.toString().toStdString();
}

bool TQtSettingsKey::TryReadInteger(const std::string& strName, std::int64_t& intValue) {
  if (!ValueExists(strName)) return false;
  const QVariant value = FpSettings->value(Q(strName));
  bool lOk = false;
  const qlonglong intRead = value.toLongLong(&lOk);
  if (lOk) {
    intValue = intRead;
    return true;
  }
  // A yes/no value written by another tool as a Boolean.
  const QString strText = value.toString().trimmed();
  if (strText.compare("true", Qt::CaseInsensitive) == 0 || strText.compare("false", Qt::CaseInsensitive) == 0) {
    intValue = strText.compare("true", Qt::CaseInsensitive) == 0 ? 1 : 0;
    return true;
  }
  return false;
}

std::int64_t TQtSettingsKey::ReadInteger(const std::string& strName) {
  std::int64_t intValue = 0;
  return TryReadInteger(strName, intValue) ? intValue : 0;
}

bool TQtSettingsKey::ReadBool(const std::string& strName) { return ReadInteger(strName) != 0; }

void TQtSettingsKey::WriteString(const std::string& strName, const std::string& strValue) {
  if (FpSettings) SetChanged(*FpSettings, strName, Q(strValue));
}

void TQtSettingsKey::WriteInteger(const std::string& strName, std::int64_t intValue) {
  if (!FpSettings) return;
  // A 32-bit variant becomes a REG_DWORD in the registry; only larger numbers need 64 bits.
  if (intValue >= std::numeric_limits<int>::min() && intValue <= std::numeric_limits<int>::max())
    SetChanged(*FpSettings, strName, static_cast<int>(intValue));
  else if (intValue >= 0 && intValue <= std::numeric_limits<unsigned>::max())
    SetChanged(*FpSettings, strName, static_cast<unsigned>(intValue));
  else
    SetChanged(*FpSettings, strName, static_cast<qlonglong>(intValue));
}

void TQtSettingsKey::WriteBool(const std::string& strName, bool lValue) { WriteInteger(strName, lValue ? 1 : 0); }

std::unique_ptr<TSettingsKey> OpenApplicationSettingsKey() {
  const char* pIniFile = std::getenv("ZELTO_SETTINGS_FILE");
  if (pIniFile && *pIniFile) return std::make_unique<TQtSettingsKey>(pIniFile);
  return std::make_unique<TQtSettingsKey>();
}
