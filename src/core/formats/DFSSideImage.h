#pragma once
// One side of a DFS disc held whole in memory, with its catalogue as a list that can
// be changed and written back: files read, added, replaced, deleted, renamed, locked;
// title and boot option. Acorn 31-file catalogues and the Watford 62-file form (a
// second catalogue in sectors 2 and 3) are both kept as they are found. DFS files are
// contiguous, so an added file needs one free run of sectors; the side may be
// compacted (its files moved together) to make one. Pure logic over bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One file of the side, as the catalogue says. Addresses are 18 bits as stored: the
// two high bits give bits 16 and 17, so 0x3xxxx reads as an I/O-processor address.
struct TRDFSFile {
  char chDir = '$';
  std::string strName;  // up to 7 characters, trailing spaces removed
  bool lLocked = false;
  std::uint32_t intLoad = 0;
  std::uint32_t intExec = 0;
  std::uint32_t intLength = 0;
  std::uint16_t intSector = 0;
  int intCatalogue = 0;  // 0 the first catalogue, 1 the Watford second one

  // Sectors it occupies: an empty file counts one, as the catalogue reader counts it.
  std::uint32_t intSectors() const { return intLength == 0 ? 1 : (intLength + 255) / 256; }
  // "D.NAME".
  std::string strFullName() const { return std::string(1, chDir) + "." + strName; }
};

// Why a file could not go onto the side; intMissingBytes says how much room is missing.
enum class TDFSPlaceResult { Placed, CatalogueFull, NoRoom, Fragmented };

class TDFSSideImage {
 public:
  static constexpr std::uint32_t kSectorSize = 256;
  static constexpr std::uint16_t kMaxSectors = 1023;

  // Reads the side at the start of aSide (zero bytes stand for what lies past its end).
  // Nothing when the first sectors hold no DFS catalogue.
  static std::optional<TDFSSideImage> Parse(const std::vector<std::uint8_t>& aSide);
  // A new side of intSectors sectors with an empty catalogue.
  static TDFSSideImage NewSide(const std::string& strTitle, std::uint16_t intSectors, bool lWatford = false);

  const std::vector<TRDFSFile>& aFiles() const { return FaFiles; }
  std::uint16_t intSectors() const { return FintSectors; }
  bool lWatford() const { return FlWatford; }
  std::string strTitle() const;
  std::uint8_t intBootOption() const { return static_cast<std::uint8_t>((FaBytes[262] >> 4) & 3); }
  std::size_t intMaxFiles() const { return FlWatford ? 62 : 31; }
  std::uint16_t intFirstDataSector() const { return FlWatford ? 4 : 2; }
  // Highest sector a file or the catalogue occupies.
  std::uint16_t intLastUsedSector() const;
  std::uint32_t intFreeSectors() const;

  // The side's bytes with every change made (its length: sector count x 256).
  const std::vector<std::uint8_t>& aBytes() const { return FaBytes; }

  // Index of the file named "D.NAME" or "NAME" ($ then), without regard to case; -1 for none.
  int FindFile(const std::string& strName) const;
  // The file's bytes (those past the side's end read as zero).
  std::vector<std::uint8_t> ReadFile(std::size_t intIndex) const;

  // Where a file of intLength bytes would go: after the last used sector, else the
  // smallest gap it fits in. Nothing when no run of free sectors is long enough.
  std::optional<std::uint16_t> FindRun(std::uint32_t intLength) const;
  // Adds the file; on anything but Placed the side is unchanged and intMissingBytes
  // (for NoRoom) says how many more bytes would have to be free.
  TDFSPlaceResult AddFile(const TRDFSFile& rFile, const std::vector<std::uint8_t>& aData,
                          std::uint32_t& intMissingBytes);
  // Moves every file down so that the free sectors form one run behind them.
  void Compact();
  // Sets the side's sector count (at least its last used sector + 1, at most 800):
  // the bytes are cut or padded with zero bytes.
  void SetSectorCount(std::uint16_t intSectors);

  void DeleteFile(std::size_t intIndex);
  void RenameFile(std::size_t intIndex, char chDir, const std::string& strName);
  void SetLocked(std::size_t intIndex, bool lLocked);
  void SetTitle(const std::string& strTitle);
  void SetBootOption(std::uint8_t intOption);
  // Counts one more write of the catalogue (its cycle byte, in packed BCD); once per
  // change that is written back, however many steps it took.
  void CountWrite();

 private:
  void WriteCatalogue();
  std::vector<std::uint8_t> FaBytes;
  std::vector<TRDFSFile> FaFiles;
  std::uint16_t FintSectors = 0;
  bool FlWatford = false;
};

namespace zelto {

// A DFS file name from text: "D.NAME" or "NAME" (directory $). False when it is no
// valid name: 1 to 7 characters, printable, none of . : * # " or space.
bool ParseDFSName(const std::string& strText, char& chDir, std::string& strName);
// A PC file name cleaned to a DFS name: its last extension dropped, characters a DFS
// name may not hold replaced by "_", cut to 7 characters.
std::string CleanDFSName(const std::string& strPCName);

}  // namespace zelto
