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

// "ZeltoExplorer Backup (" + date and time + ")".
std::string BackupHeaderLine(const std::string& strDateTime);
// "IMG" + the image number as five upper-case hexadecimal digits + ".bin".
std::string BackupImageFileName(std::uint32_t intImageNumber);
// "%2d %2d %8.8X %8.8X IMG%5.5X.bin %s" of main type, subtype, size, address, image
// number and name.
std::string BackupIndexLine(const TRZelto_CatalogueEntry& rEntry, std::uint32_t intImageNumber);
// The proposed name of an index file: the date as yyyymmdd + ".txt".
std::string BackupProposedFileName(int intYear, int intMonth, int intDay);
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
};

// Reads the text of an index file. Lines end with CR LF, LF or CR. Lines that begin
// with "#" are comments. An object line gives its main type and subtype as decimal
// numbers from 0 to 255 (leading spaces allowed), the image's size as eight hexadecimal
// digits, an image file of the form IMGnnnnn.bin and a name that an object may have;
// where wide numbers shift the columns, the rest of the line follows them. The address
// column is not read.
TRBackupIndex ParseBackupIndex(std::string_view strText);

}  // namespace zelto
