/*
 * Holds the settings in memory between opening and closing an INI file. OpenKey decodes the
 * [General] lines into FaValues and keeps other sections as raw text; reads and writes then touch
 * only the map, and CloseKey writes the file if FlChanged is set. A change therefore reaches the
 * disk only at CloseKey, which the destructor calls too. Numbers and yes/no values are stored as
 * decimal text through WriteString.
 */
#include "winsettings/IniSettingsKey.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <utility>

namespace zelto {

std::string EncodeIniValue(const std::string& strValue) {
  // DecodeIniValue drops blanks at both ends outside quotes, so a space there needs quotes to
  // survive.
  bool lQuote = !strValue.empty() && (strValue.front() == ' ' || strValue.back() == ' ');
  std::string strOut;
  for (const char ch : strValue) {
    switch (ch) {
      case '\\':
        strOut += "\\\\";
        break;
      case '"':
        strOut += "\\\"";
        break;
      case '\n':
        strOut += "\\n";
        break;
      case '\r':
        strOut += "\\r";
        break;
      case '\t':
        strOut += "\\t";
        break;
      case ';':
      case ',':
      case '=':
        // These characters need quotes but no backslash: a;b is written as "a;b".
        lQuote = true;
        strOut += ch;
        break;
      default:
        strOut += ch;
    }
  }
  return lQuote ? '"' + strOut + '"' : strOut;
}

std::string DecodeIniValue(const std::string& strRaw) {
  std::string strOut;
  bool lQuoted = false;
  std::size_t intEndOfText = 0;  // unquoted trailing blanks are not part of the value
  std::size_t i = strRaw.find_first_not_of(" \t");
  for (; i != std::string::npos && i < strRaw.size(); ++i) {
    const char ch = strRaw[i];
    if (ch == '"') {
      // Quotes only switch the state and are not kept. Moving the end mark here saves blanks
      // before a quote: a "b" followed by a blank gives a b, without the last blank.
      lQuoted = !lQuoted;
      intEndOfText = strOut.size();
      continue;
    }
    // An unknown escape gives the character itself. A backslash that ends the line has nothing to
    // escape and is kept.
    if (ch == '\\' && i + 1 < strRaw.size()) {
      const char chNext = strRaw[++i];
      strOut += chNext == 'n' ? '\n' : chNext == 'r' ? '\r' : chNext == 't' ? '\t' : chNext;
      intEndOfText = strOut.size();
      continue;
    }
    strOut += ch;
    if (lQuoted || (ch != ' ' && ch != '\t')) intEndOfText = strOut.size();
  }
  strOut.resize(intEndOfText);
  return strOut;
}

}  // namespace zelto

TIniSettingsKey::TIniSettingsKey(std::filesystem::path pathFile) : FpathFile(std::move(pathFile)) {}

TIniSettingsKey::~TIniSettingsKey() { CloseKey(); }

bool TIniSettingsKey::OpenKey() {
  // Reading the file again would discard changes not yet written.
  if (FlOpen) return true;
  FaValues.clear();
  FstrOtherSections.clear();
  FlChanged = false;
  std::error_code ec;
  // A missing file opens as an empty key. One that exists but cannot be read leaves FlOpen false,
  // so CloseKey will not overwrite it.
  if (std::filesystem::exists(FpathFile, ec)) {
    std::ifstream in(FpathFile, std::ios::binary);
    if (!in) return false;
    bool lGeneral = true;  // lines before any section belong to [General]
    for (std::string strLine; std::getline(in, strLine);) {
      if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
      if (!strLine.empty() && strLine.front() == '[') {
        // CloseKey writes its own [General] header, so this one is not stored; other headers are
        // kept with their lines.
        lGeneral = strLine == "[General]";
        if (lGeneral) continue;
      }
      if (!lGeneral) {
        FstrOtherSections += strLine + '\n';
        continue;
      }
      const std::size_t intEquals = strLine.find('=');
      // An empty line has no equals sign, so front() is never reached for it. Lines skipped here
      // are not kept for rewriting.
      if (intEquals == std::string::npos || strLine.front() == ';') continue;
      std::string strName = strLine.substr(0, intEquals);
      while (!strName.empty() && strName.back() == ' ') strName.pop_back();
      // The value starts after the first equals sign, and of two lines with the same name the last
      // one wins.
      FaValues[strName] = zelto::DecodeIniValue(strLine.substr(intEquals + 1));
    }
  }
  FlOpen = true;
  return true;
}

void TIniSettingsKey::CloseKey() {
  if (!FlOpen) return;
  FlOpen = false;
  if (!FlChanged) return;
  std::ofstream out(FpathFile, std::ios::binary | std::ios::trunc);
  out << "[General]\n";
  for (const auto& [strName, strValue] : FaValues) out << strName << '=' << zelto::EncodeIniValue(strValue) << '\n';
  if (!FstrOtherSections.empty()) out << '\n' << FstrOtherSections;
}

bool TIniSettingsKey::ValueExists(const std::string& strName) { return FlOpen && FaValues.count(strName) != 0; }

std::string TIniSettingsKey::ReadString(const std::string& strName) {
  // The map keeps its values after CloseKey, so FlOpen must be checked as well.
  const auto it = FaValues.find(strName);
  return FlOpen && it != FaValues.end() ? it->second : std::string();
}

bool TIniSettingsKey::TryReadInteger(const std::string& strName, std::int64_t& intValue) {
  // ValueExists comes first, so that the subscript cannot add an empty entry.
  return ValueExists(strName) && zelto::ParseSettingInteger(FaValues[strName], intValue);
}

std::int64_t TIniSettingsKey::ReadInteger(const std::string& strName) {
  std::int64_t intValue = 0;
  return TryReadInteger(strName, intValue) ? intValue : 0;
}

bool TIniSettingsKey::ReadBool(const std::string& strName) { return ReadInteger(strName) != 0; }

void TIniSettingsKey::WriteString(const std::string& strName, const std::string& strValue) {
  if (!FlOpen) return;
  const auto [it, lAdded] = FaValues.try_emplace(strName, strValue);
  // Only an equal value that was already there returns here; a newly added one must still set
  // FlChanged.
  if (!lAdded && it->second == strValue) return;
  it->second = strValue;
  FlChanged = true;
}

void TIniSettingsKey::WriteInteger(const std::string& strName, std::int64_t intValue) {
  WriteString(strName, std::to_string(intValue));
}

void TIniSettingsKey::WriteBool(const std::string& strName, bool lValue) { WriteInteger(strName, lValue ? 1 : 0); }
