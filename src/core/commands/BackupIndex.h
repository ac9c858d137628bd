#pragma once
// The backup index file: a header line, then one line per backed-up object naming its
// kind, size, card address, image file and name, every line ended by CR LF. Writing
// its lines and reading them back; the image files lie in a folder named like the
// index file without its extension.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/card/ZeltoRecords.h"

namespace zelto {

inline constexpr char kBackupHeaderText[] = "ZeltoExplorer Backup";
inline constexpr char kBackupLineEnd[] = "\r\n";
inline constexpr std::size_t kBackupImageFileNameLength = 12;  // "IMG" + 5 hex digits + ".bin"

// What a backup adds so that a restore knows the index and the image folder belong
// together and are whole. All of it is comment lines, which every reader of the index
// passes over, and a file of its own in the image folder, which no reader looks for:
// - after the header line, "#ZeltoExplorer Backup ID " + the backup's ID + ", " + the
//   number of object lines + " objects";
// - before an object line whose name a line cannot carry as it is (empty, only spaces,
//   control characters), "#Name " + the name's bytes in hexadecimal; the line itself
//   carries a printable stand-in;
// - as the last line, "#ZeltoExplorer Backup end " + the ID;
// - in the image folder, kBackupIdFileName holding "ZeltoExplorer Backup " + the ID.
inline constexpr char kBackupIdLineStart[] = "#ZeltoExplorer Backup ID ";
inline constexpr char kBackupEndLineStart[] = "#ZeltoExplorer Backup end ";
inline constexpr char kBackupNameLineStart[] = "#Name ";
inline constexpr char kBackupIdFileName[] = "ZeltoExplorerBackup.id";

// A new backup ID: 16 upper-case hexadecimal digits.
std::string NewBackupId();
// The ID line, the end line and the ID file's text.
std::string BackupIdLine(const std::string& strId, std::size_t intObjects);
std::string BackupEndLine(const std::string& strId);
std::string BackupIdFileText(const std::string& strId);
// The ID in the text of an ID file; empty when it holds none.
std::string BackupIdOfFile(std::string_view strText);
// Whether a name goes into an object line as it is; if not, the line carries
// BackupNameStandIn and a "#Name" line before it the bytes.
bool BackupNameFitsLine(std::string_view strName);
std::string BackupNameStandIn(std::string_view strName);
std::string BackupNameLine(std::string_view strName);

// "ZeltoExplorer Backup (" + date and time + ")".
std::string BackupHeaderLine(const std::string& strDateTime);
// "IMG" + the image number as five upper-case hexadecimal digits + ".bin".
std::string BackupImageFileName(std::uint32_t intImageNumber);
// "%2d %2d %8.8X %8.8X IMG%5.5X.bin %s" of main type, subtype, size, address, image
// number and name.
std::string BackupIndexLine(const TRZelto_CatalogueEntry& rEntry, std::uint32_t intImageNumber);
// The proposed name of an index file: the date as yyyymmdd + ".txt".
std::string BackupProposedFileName(int intYear, int intMonth, int intDay);
// Whether a file name is of the form IMGnnnnn.bin (any case).
bool IsBackupImageFileName(std::string_view strName);
// The image folder: the index file's path without its extension (UTF-8 paths).
std::string BackupImageFolder(const std::string& strIndexPath);
// An image file's path: folder, the platform's separator, file name.
std::string BackupImagePath(const std::string& strImageFolder, const std::string& strImageFileName);

// One object line as restore reads it.
struct TRBackupIndexObject {
  std::size_t intLineNumber = 0;  // counted from 1, the header line included
  std::uint8_t intObjectMaintype = 0;
  std::uint8_t intObjectSubtype = 0;
  std::uint32_t intSizeInBytes = 0;  // the size of the image file
  std::string strImageFileName;      // IMGnnnnn.bin, never a path
  std::string strName;               // at most 48 characters
  bool lNameCoded = false;           // the name came from a "#Name" line
};

enum class TBackupIndexStatus {
  Objects,     // a header line and the object lines in aObjects (possibly none)
  Empty,       // the text holds no line at all
  NotAnIndex,  // the first line does not begin with the header text
  BadLine,     // intBadLine cannot be read; strProblem says why
};

struct TRBackupIndex {
  TBackupIndexStatus status = TBackupIndexStatus::Empty;
  std::vector<TRBackupIndexObject> aObjects;
  std::size_t intBadLine = 0;
  std::string strProblem;
  std::string strId;              // the backup's ID; empty in a backup without one (older versions)
  std::size_t intCountGiven = 0;  // the number of objects the ID line gives
  bool lEndMark = false;          // the end line with the same ID closes the index
};

// Reads the text of an index file. Lines end with CR LF, LF or CR. Lines that begin
// with "#" are comments. An object line gives its main type and subtype as decimal
// numbers from 0 to 255 (leading spaces allowed), the image's size as eight hexadecimal
// digits, an image file of the form IMGnnnnn.bin and a name that an object may have;
// where wide numbers shift the columns, the rest of the line follows them. The address
// column is not read. The ID, name and end lines are read as described above.
TRBackupIndex ParseBackupIndex(std::string_view strText);

}  // namespace zelto
