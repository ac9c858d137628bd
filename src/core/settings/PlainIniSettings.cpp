/*
 * Reads a simple settings text into a map and serves it as a settings key. ReadPlainIniValues
 * either accepts the whole text or gives nothing; the key then answers from that map until a write
 * changes a value. That write makes the full store, and from then on reads and writes go to it,
 * because the map is not updated. If the store cannot be made or opened, the map goes on answering
 * and the write is lost.
 */
#include "core/settings/PlainIniSettings.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Characters the library's INI format writes as they are and reads back unchanged.
// Spaces and tabs only between others: the library drops them at either end.
bool IsPlainValueChar(char c) {
  return c >= 0x21 && c <= 0x7E && c != '"' && c != '\\' && c != ';' && c != ',' && c != '=';
}

bool IsPlainValue(std::string_view str) {
  if (str.empty()) return true;
  if (str.front() == '@') return false;  // the library's mark of a typed value
  // The ends are tested more strictly than the middle: "a b" is plain, "a " is not.
  if (!IsPlainValueChar(str.front()) || !IsPlainValueChar(str.back())) return false;
  return std::all_of(str.begin(), str.end(), [](char c) { return IsPlainValueChar(c) || c == ' ' || c == '\t'; });
}

bool AllOf(std::string_view str, bool (*fnIs)(char)) { return std::all_of(str.begin(), str.end(), fnIs); }

std::string Lower(std::string_view str) {
  std::string strLower(str);
  for (char& c : strLower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return strLower;
}

}  // namespace

namespace zelto {

bool ParseSettingInteger(const std::string& strText, std::int64_t& intValue) {
  const std::size_t intFirst = strText.find_first_not_of(" \t");
  if (intFirst == std::string::npos) return false;
  const std::size_t intLast = strText.find_last_not_of(" \t");
  // from_chars takes a minus sign but no plus, so one plus is stepped over: " +12 " is read from
  // the 1 to the 2 and gives 12.
  const char* pBegin = strText.data() + intFirst + (strText[intFirst] == '+' ? 1 : 0);
  const char* pEnd = strText.data() + intLast + 1;
  std::int64_t intRead = 0;
  const auto [pStop, ec] = std::from_chars(pBegin, pEnd, intRead);
  // Trailing characters, as in "12x", or a number too large for 64 bits fail here and then fail
  // the word test too, so intValue stays as it was.
  if (ec == std::errc() && pStop == pEnd) {
    intValue = intRead;
    return true;
  }
  // A yes/no value written by another tool as a Boolean.
  const std::string strWord = Lower(std::string_view(strText).substr(intFirst, intLast + 1 - intFirst));
  if (strWord != "true" && strWord != "false") return false;
  intValue = strWord == "true" ? 1 : 0;
  return true;
}

}  // namespace zelto

std::optional<std::map<std::string, std::string>> ReadPlainIniValues(const std::string& strText) {
  std::map<std::string, std::string> aValues;
  std::map<std::string, std::string> aLowerNames;  // every name of the file, lower case, by section
  // Lines before any section header are top-level, as those under "[General]" are.
  bool lTopLevel = true;
  std::string strSection = "General";
  std::size_t intPos = 0;
  while (intPos < strText.size()) {
    std::size_t intEnd = strText.find('\n', intPos);
    // A last line without a line end runs to the end of the text; intPos then passes the size and
    // stops the loop.
    if (intEnd == std::string::npos) intEnd = strText.size();
    std::string_view strLine(strText.data() + intPos, intEnd - intPos);
    intPos = intEnd + 1;
    if (!strLine.empty() && strLine.back() == '\r') strLine.remove_suffix(1);
    if (strLine.empty()) continue;
    if (strLine.front() == '[') {
      if (strLine.size() < 3 || strLine.back() != ']') return std::nullopt;
      const std::string_view strName = strLine.substr(1, strLine.size() - 2);
      if (!AllOf(strName, IsNameChar)) return std::nullopt;
      lTopLevel = strName == "General";
      strSection = std::string(strName);
      continue;
    }
    const std::size_t intEquals = strLine.find('=');
    if (intEquals == std::string_view::npos || intEquals == 0) return std::nullopt;
    const std::string_view strName = strLine.substr(0, intEquals);
    const std::string_view strValue = strLine.substr(intEquals + 1);
    // The split is at the first '=', so "a=b=c" has the value "b=c" and is refused. Lines of other
    // sections are held to the same rules although their values are not kept.
    if (!AllOf(strName, IsNameChar) || !IsPlainValue(strValue)) return std::nullopt;
    // "Drive" and "drive" under "[General]" both become "General/drive", so the second insertion
    // fails and the text is refused; the section prefix lets two sections share a name.
    if (!aLowerNames.emplace(strSection + "/" + Lower(strName), std::string(strName)).second) return std::nullopt;
    if (lTopLevel) aValues.emplace(strName, strValue);
  }
  return aValues;
}

TPlainIniSettingsKey::TPlainIniSettingsKey(std::map<std::string, std::string> aValues, TFullStore fnFullStore)
    : FaValues(std::move(aValues)), FfnFullStore(std::move(fnFullStore)) {}

// Closes the full store too if the key was left open; after an explicit CloseKey this does nothing
// more.
TPlainIniSettingsKey::~TPlainIniSettingsKey() { CloseKey(); }

TSettingsKey* TPlainIniSettingsKey::FullStore() {
  if (!FlFullStoreMade) {
    // Set before the factory is called, so it is asked once at most and a failure is not tried
    // again on each write.
    FlFullStoreMade = true;
    if (FfnFullStore) FpFullStore = FfnFullStore();
    // A store that will not open is no store: the plain values still answer.
    if (FpFullStore && FlOpen && !FpFullStore->OpenKey()) FpFullStore.reset();
  }
  return FpFullStore.get();
}

bool TPlainIniSettingsKey::OpenKey() {
  FlOpen = true;
  // A store made while the key was closed has not been opened yet; this is where it is.
  if (FpFullStore) return FpFullStore->OpenKey();
  return true;
}

void TPlainIniSettingsKey::CloseKey() {
  if (!FlOpen) return;
  FlOpen = false;
  if (FpFullStore) FpFullStore->CloseKey();
}

bool TPlainIniSettingsKey::ValueExists(const std::string& strName) {
  if (FpFullStore) return FpFullStore->ValueExists(strName);
  return FaValues.count(strName) != 0;
}

std::string TPlainIniSettingsKey::ReadString(const std::string& strName) {
  if (FpFullStore) return FpFullStore->ReadString(strName);
  const auto it = FaValues.find(strName);
  return it == FaValues.end() ? std::string() : it->second;
}

bool TPlainIniSettingsKey::TryReadInteger(const std::string& strName, std::int64_t& intValue) {
  if (FpFullStore) return FpFullStore->TryReadInteger(strName, intValue);
  const auto it = FaValues.find(strName);
  return it != FaValues.end() && zelto::ParseSettingInteger(it->second, intValue);
}

std::int64_t TPlainIniSettingsKey::ReadInteger(const std::string& strName) {
  std::int64_t intValue = 0;
  return TryReadInteger(strName, intValue) ? intValue : 0;
}

bool TPlainIniSettingsKey::ReadBool(const std::string& strName) { return ReadInteger(strName) != 0; }

// A value the file already holds as the same text is not written: the full store
// would not rewrite the file for it either.
void TPlainIniSettingsKey::WriteText(const std::string& strName, const std::string& strText,
                                     const std::function<void(TSettingsKey&)>& fnWrite) {
  // The comparison is by text: with "1" held, WriteBool(true) stops here, but with "true" held it
  // goes to the full store. Once that store exists the map may be stale, so it is no longer
  // consulted.
  if (!FpFullStore) {
    const auto it = FaValues.find(strName);
    if (it != FaValues.end() && it->second == strText) return;
  }
  if (TSettingsKey* pFull = FullStore()) fnWrite(*pFull);
}

void TPlainIniSettingsKey::WriteString(const std::string& strName, const std::string& strValue) {
  WriteText(strName, strValue, [&](TSettingsKey& r) { r.WriteString(strName, strValue); });
}

void TPlainIniSettingsKey::WriteInteger(const std::string& strName, std::int64_t intValue) {
  WriteText(strName, std::to_string(intValue), [&](TSettingsKey& r) { r.WriteInteger(strName, intValue); });
}

void TPlainIniSettingsKey::WriteBool(const std::string& strName, bool lValue) {
  WriteText(strName, lValue ? "1" : "0", [&](TSettingsKey& r) { r.WriteBool(strName, lValue); });
}
