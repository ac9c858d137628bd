/*
 * Builds the lines of a backup's text index and parses such a text back into objects. An index has
 * a header line, a line with an id and the object count, the object lines, and an end line
 * repeating the id. Object lines are read by column, counted from where the subtype ends. A name
 * that such a line cannot hold goes as hexadecimal bytes on a '#' line directly ahead of it, and
 * the parser joins the two again. The writing and reading halves must therefore change together,
 * since each column, prefix and digit count here is relied on by the other side.
 */
#include "core/commands/BackupIndex.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>

#include "core/add/PCFile.h"
#include "core/card/ObjectName.h"
#include "core/common/HexText.h"

namespace zelto {

namespace {

// Where the subtype column ends in a line written with two-character number columns;
// the image file name and the object name follow at fixed distances from there.
constexpr std::size_t kSubtypeEnd = 5;
constexpr std::size_t kSizeDigits = 8;
constexpr std::size_t kImageFileStart = 24;
// The 12 characters of an image file name from column 24 and one space lead to 37.
constexpr std::size_t kNameStart = 37;
constexpr std::uint32_t kMaxKindNumber = 255;

// CR LF counts as one line end, and a lone CR or LF as one too. Blank lines are kept, so positions
// in the result match line numbers, but a line end at the very end adds no further line. The views
// point into strText, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view strText) {
  std::vector<std::string_view> aLines;
  std::size_t intStart = 0;
  for (std::size_t i = 0; i < strText.size(); ++i) {
    if (strText[i] != '\r' && strText[i] != '\n') continue;
    aLines.push_back(strText.substr(intStart, i - intStart));
    if (strText[i] == '\r' && i + 1 < strText.size() && strText[i + 1] == '\n') ++i;
    intStart = i + 1;
  }
  if (intStart < strText.size()) aLines.push_back(strText.substr(intStart));
  return aLines;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads spaces and then a decimal number from 0 to 255 at intPos; intPos ends behind it.
bool ReadKindNumber(std::string_view strLine, std::size_t& intPos, std::uint8_t& intValue) {
  while (intPos < strLine.size() && strLine[intPos] == ' ') ++intPos;
  if (intPos >= strLine.size() || !IsDigit(strLine[intPos])) return false;
  std::uint32_t intNumber = 0;
  for (; intPos < strLine.size() && IsDigit(strLine[intPos]); ++intPos) {
    intNumber = intNumber * 10 + static_cast<std::uint32_t>(strLine[intPos] - '0');
    // Testing after each digit refuses 256 at once and keeps a long run of digits from
    // overflowing.
    if (intNumber > kMaxKindNumber) return false;
  }
  // "1x" is no number; a column ends at a space or at the end of the line.
  if (intPos < strLine.size() && strLine[intPos] != ' ') return false;
  intValue = static_cast<std::uint8_t>(intNumber);
  return true;
}

// Eight hexadecimal digits at intPos, then a space.
bool ReadSize(std::string_view strLine, std::size_t intPos, std::uint32_t& intSize) {
  // The comparison is >= because a character must still follow the eight digits.
  if (intPos + kSizeDigits >= strLine.size() || strLine[intPos + kSizeDigits] != ' ') return false;
  std::uint32_t intValue = 0;
  for (std::size_t i = intPos; i < intPos + kSizeDigits; ++i) {
    const char c = strLine[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Setting bit 0x20 turns capitals into small letters, so 'F' becomes 'f' and gives 5 + 10 =
    // 15.
    intValue = intValue * 16 + static_cast<std::uint32_t>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  intSize = intValue;
  return true;
}

}  // namespace

// Only the names that backup gives image files: anything else could point outside the
// image folder.
bool IsBackupImageFileName(std::string_view str) {
  // The length is tested first because the fixed positions below are read without further checks.
  // Letters match in either case.
  if (str.size() != kBackupImageFileNameLength) return false;
  auto Upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  if (Upper(str[0]) != 'I' || Upper(str[1]) != 'M' || Upper(str[2]) != 'G') return false;
  for (std::size_t i = 3; i < 8; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(str[i]))) return false;
  return str[8] == '.' && Upper(str[9]) == 'B' && Upper(str[10]) == 'I' && Upper(str[11]) == 'N';
}

namespace {

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// The bytes of a "#Name" line; false when it is not one that a backup writes.
bool ReadNameLine(std::string_view strLine, std::string& strName) {
  const std::string_view strStart = kBackupNameLineStart;
  if (!strLine.starts_with(strStart)) return false;
  const std::string_view strHex = strLine.substr(strStart.size());
  // Two digits make one byte, so an odd count is refused; no digits at all give an empty name.
  if (strHex.size() % 2 != 0 || strHex.size() > 2 * kMaxNameLength ||
      !std::all_of(strHex.begin(), strHex.end(), IsHexDigit))
    return false;
  strName.clear();
  for (std::size_t i = 0; i < strHex.size(); i += 2)
    strName += static_cast<char>(HexValue(strHex[i]) * 16 + HexValue(strHex[i + 1]));
  return true;
}

bool IsBackupId(std::string_view str) { return str.size() == 16 && std::all_of(str.begin(), str.end(), IsHexDigit); }

// "#ZeltoExplorer Backup ID <id>, <n> objects".
bool ReadIdLine(std::string_view strLine, std::string& strId, std::size_t& intCount) {
  const std::string_view strStart = kBackupIdLineStart;
  if (!strLine.starts_with(strStart)) return false;
  const std::string_view strRest = strLine.substr(strStart.size());
  // The 18 characters are the 16 digits of the id and the ", " behind them.
  if (strRest.size() < 18 || !IsBackupId(strRest.substr(0, 16)) || strRest.substr(16, 2) != ", ") return false;
  std::size_t intPos = 18, intValue = 0;
  // Reading stops once the value reaches a million, so it cannot overflow; a digit left over then
  // fails the comparison with " objects".
  for (; intPos < strRest.size() && IsDigit(strRest[intPos]) && intValue < 1000000; ++intPos)
    intValue = intValue * 10 + static_cast<std::size_t>(strRest[intPos] - '0');
  if (intPos == 18 || strRest.substr(intPos) != " objects") return false;
  // The results are set only after the whole line has matched, so a refused line leaves them as
  // they were.
  strId = std::string(strRest.substr(0, 16));
  intCount = intValue;
  return true;
}

// Reads one object line; an empty result names the problem.
std::string ReadObjectLine(std::string_view strLine, TRBackupIndexObject& rObject) {
  // The caller sets lNameCoded beforehand, as it decides whether the name is checked. After a
  // problem rObject may be partly filled.
  std::size_t intPos = 0;
  if (!ReadKindNumber(strLine, intPos, rObject.intObjectMaintype)) return "the main type is not a number from 0 to 255";
  if (intPos >= strLine.size() || !ReadKindNumber(strLine, intPos, rObject.intObjectSubtype))
    return "the subtype is not a number from 0 to 255";
  // intPos is where the subtype column ends; wider numbers shift the rest of the line.
  if (!ReadSize(strLine, intPos + 1, rObject.intSizeInBytes)) return "the size is not a hexadecimal number";
  // A subtype ending at column 5 puts the image name at 5 + 19 = 24, one ending at 7 puts it at
  // 26. The length test is needed because substr throws when the start lies behind the end of the
  // line.
  const std::size_t intImage = intPos + (kImageFileStart - kSubtypeEnd);
  const std::string_view strImage =
      intImage < strLine.size() ? strLine.substr(intImage, kBackupImageFileNameLength) : std::string_view{};
  if (!IsBackupImageFileName(strImage)) return "it names no image file of the form IMGnnnnn.bin";
  rObject.strImageFileName = std::string(strImage);
  const std::size_t intName = intPos + (kNameStart - kSubtypeEnd);
  rObject.strName = intName < strLine.size() ? std::string(strLine.substr(intName, kMaxNameLength)) : std::string();
  // The backup wrote these bytes on purpose: the object had that name.
  if (rObject.lNameCoded) return {};
  // A name that adding or renaming would refuse is not written to the card either.
  return ObjectNameProblem(rObject.strName);
}

}  // namespace

std::string BackupHeaderLine(const std::string& strDateTime) {
  return std::string(kBackupHeaderText) + " (" + strDateTime + ")";
}

// The number is hexadecimal with leading zeros: image 26 is IMG0001A.bin.
std::string BackupImageFileName(std::uint32_t intImageNumber) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "IMG%5.5X.bin", intImageNumber);
  return buf;
}

// The result has no line end of its own, but it is two lines when the name has to be coded. The
// name line must come first, since the parser applies it to the next object line.
std::string BackupIndexLine(const TRZelto_CatalogueEntry& rEntry, std::uint32_t intImageNumber) {
  const std::string strName = EntryName(rEntry);
  const std::string strLine = EntryColumnsText(rEntry) + BackupImageFileName(intImageNumber) + " ";
  if (BackupNameFitsLine(strName)) return strLine + strName;
  return BackupNameLine(strName) + kBackupLineEnd + strLine + BackupNameStandIn(strName);
}

std::string NewBackupId() {
  std::random_device rRandom;
  const std::uint64_t intTime = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // Two 32-bit draws fill the 64 bits. The clock is mixed in because the standard allows a
  // random_device that repeats its sequence on every run.
  const std::uint64_t intId = ((std::uint64_t{rRandom()} << 32) ^ rRandom()) ^ (intTime * 0x9E3779B97F4A7C15u);
  char buf[24];
  // Leading zeros keep the id at the 16 digits that IsBackupId demands.
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(intId));
  return buf;
}

std::string BackupIdLine(const std::string& strId, std::size_t intObjects) {
  return kBackupIdLineStart + strId + ", " + std::to_string(intObjects) + " objects";
}

std::string BackupEndLine(const std::string& strId) { return kBackupEndLineStart + strId; }

std::string BackupIdFileText(const std::string& strId) {
  return std::string(kBackupHeaderText) + " " + strId + kBackupLineEnd;
}

// Reverses BackupIdFileText. Whatever follows the id is ignored, and the result is empty when the
// start or the id does not match.
std::string BackupIdOfFile(std::string_view strText) {
  const std::string strStart = std::string(kBackupHeaderText) + " ";
  if (!strText.starts_with(strStart) || strText.size() < strStart.size() + 16) return {};
  const std::string_view strId = strText.substr(strStart.size(), 16);
  return IsBackupId(strId) ? std::string(strId) : std::string();
}

// This is the same test that the parser applies to names that are not coded, so a name written
// plainly is accepted when read back.
bool BackupNameFitsLine(std::string_view strName) { return ObjectNameProblem(strName).empty(); }

std::string BackupNameStandIn(std::string_view strName) {
  std::string strShown;
  for (const char c : strName) {
    // Where char is signed, bytes from 128 up would be negative and be taken for control
    // characters without this conversion.
    const auto u = static_cast<unsigned char>(c);
    strShown += u < 32 || u == 127 ? '?' : c;
  }
  // If the name is still refused with its control characters replaced, a single "?" stands in; the
  // parser puts the coded name in its place anyway.
  return BackupNameFitsLine(strShown) ? strShown : std::string("?");
}

std::string BackupNameLine(std::string_view strName) {
  std::string strLine = kBackupNameLineStart;
  for (const char c : strName) strLine += HexText(static_cast<unsigned char>(c), 2);
  return strLine;
}

// For 7 March 2024 this gives 20240307.txt, whose image folder is then 20240307.
std::string BackupProposedFileName(int intYear, int intMonth, int intDay) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d.txt", intYear, intMonth, intDay);
  return buf;
}

// Only the last extension goes: a.b.txt gives a.b. A name without one comes back unchanged, which
// BackupTargetProblem uses to refuse it.
std::string BackupImageFolder(const std::string& strIndexPath) {
  return TextFromPath(PathFromText(strIndexPath).replace_extension());
}

std::string BackupImagePath(const std::string& strImageFolder, const std::string& strImageFileName) {
  return strImageFolder + static_cast<char>(std::filesystem::path::preferred_separator) + strImageFileName;
}

TRBackupIndex ParseBackupIndex(std::string_view strText) {
  TRBackupIndex rIndex;
  const std::vector<std::string_view> aLines = SplitLines(strText);
  if (aLines.empty()) return rIndex;
  // Only the fixed start is compared, so the date and time behind it may have any form.
  if (aLines[0].substr(0, sizeof kBackupHeaderText - 1) != kBackupHeaderText) {
    rIndex.status = TBackupIndexStatus::NotAnIndex;
    return rIndex;
  }
  // Holds a coded name until the next object line; being optional, it tells an empty coded name
  // from none.
  std::optional<std::string> strCodedName;
  for (std::size_t k = 1; k < aLines.size(); ++k) {
    if (!aLines[k].empty() && aLines[k][0] == '#') {
      std::string strName;
      if (ReadNameLine(aLines[k], strName)) {
        strCodedName = std::move(strName);
      } else if (rIndex.aObjects.empty() && rIndex.strId.empty()) {
        // The result can be ignored: a line that is no id line changes nothing and is passed over
        // like other '#' lines. Once an id or an object has been read, no further id is taken.
        ReadIdLine(aLines[k], rIndex.strId, rIndex.intCountGiven);
      } else if (!rIndex.strId.empty() && aLines[k] == BackupEndLine(rIndex.strId)) {
        rIndex.lEndMark = true;
        continue;
      }
      // Anything after the end line means the index is not the one the backup closed.
      rIndex.lEndMark = false;
      continue;
    }
    rIndex.lEndMark = false;
    TRBackupIndexObject rObject;
    rObject.intLineNumber = k + 1;
    rObject.lNameCoded = strCodedName.has_value();
    std::string strProblem = ReadObjectLine(aLines[k], rObject);
    // One bad line, a blank one included, drops the objects read so far, so the caller never gets
    // part of a list.
    if (!strProblem.empty()) {
      rIndex.status = TBackupIndexStatus::BadLine;
      rIndex.intBadLine = k + 1;
      rIndex.strProblem = std::move(strProblem);
      rIndex.aObjects.clear();
      return rIndex;
    }
    if (strCodedName) rObject.strName = *strCodedName;
    // Without the reset the following objects would take this name as well.
    strCodedName.reset();
    rIndex.aObjects.push_back(std::move(rObject));
  }
  // A header without object lines also ends here, with an empty list.
  rIndex.status = TBackupIndexStatus::Objects;
  return rIndex;
}

}  // namespace zelto
