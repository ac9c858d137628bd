#pragma once
// Acorn DFS disc sides: reading the catalogue of a side image (with the Watford
// 62-file extension) and squashing or expanding a side held in a byte buffer.
// Pure logic over buffers; it never reads past the bytes it is given.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One file of a side's catalogue.
struct TAcornDFSCatEntry {
  std::string strFilename;           // the seven name bytes up to the first zero, trailing spaces kept
  char strDirname = 0;               // directory letter, bit 7 cleared
  bool lLocked = false;              // bit 7 of the directory byte
  std::uint32_t intFilelength = 0;   // 18 bits
  std::uint32_t intAddressLoad = 0;  // low 16 bits, plus 0xFF0000 when its high bits are set
  std::uint32_t intAddressExec = 0;  // likewise
  std::uint16_t intDiscSector = 0;   // first sector, 10 bits
};

// One side of a disc.
struct TDFSDiscSide {
  std::string strDiscTitle;  // trimmed
  std::uint8_t intDiscCycle = 0;
  std::uint8_t intDiscBootOption = 0;  // 0 none, 1 load, 2 run, 3 exec
  std::uint16_t intDiscTotalsectors = 0;
  std::uint16_t intDiscTotalsectorsInUse = 0;
  std::uint16_t intDiscLastSectorUsed = 0;
  bool lIsWatfordDFSCatalogue = false;
  std::vector<TAcornDFSCatEntry> aCatalogue;  // sorted by directory, ".", name, without regard to case
  // Beyond the catalogue test itself: a title and names of printable characters, and
  // every file starting after the catalogue sectors and ending within the side. Only
  // such a side is taken as a disc when a file's kind is chosen or its bytes are cut;
  // the catalogue test alone accepts a few files in a hundred that are no discs.
  bool lPlausibleCatalogue = false;

  // Bytes the side occupies in an object: its sector count x 256.
  std::uint32_t intSideLength() const { return std::uint32_t{intDiscTotalsectors} * 256u; }
};

class TAcornDFSDiscObject {
 public:
  static constexpr std::uint32_t kSectorSize = 256;
  static constexpr std::uint32_t kCatalogueBytes = 1024;  // sectors 0 to 3
  static constexpr std::uint16_t kFullSideSectors = 800;
  static constexpr std::uint32_t kFullSideBytes = 204800;
  static constexpr std::size_t kMaxObjectSides = 5;  // sides the details of a card object list

  TAcornDFSDiscObject() = default;
  virtual ~TAcornDFSDiscObject() = default;

  // Reads the catalogue of the side image at pBuffer (its first 1024 bytes; a shorter
  // image is taken as if padded with zero bytes). On success the side is appended to
  // aDiscSides; otherwise nothing changes.
  bool AddDiscSide(const std::uint8_t* pBuffer, std::size_t intLength);
  // The side that starts intOffset bytes into aImage.
  bool AddDiscSide(const std::vector<std::uint8_t>& aImage, std::size_t intOffset = 0);

  // Adds the sides of an object of intObjectSize bytes as zelto::DFSObjectSides
  // (DFSSides.h) finds them: side 0, then each further side behind the previous one at
  // its sector count x 256 bytes while a plausible catalogue starts there, at most
  // five. fnRead fills 1024 bytes from the given offset into the object (unread bytes
  // stay zero). Returns the number of sides added.
  std::size_t AddObjectSides(std::uint32_t intObjectSize,
                             const std::function<void(std::uint32_t intOffset, std::uint8_t* pBuffer1024)>& fnRead);
  // The same over an object held whole in memory.
  std::size_t AddObjectSides(const std::vector<std::uint8_t>& aObject);
  // The same over the first bytes of an object of intObjectSize bytes (those past
  // aObject read as zero); the first kObjectSidesBytes bytes are all it looks at.
  std::size_t AddObjectSides(const std::vector<std::uint8_t>& aObject, std::uint32_t intObjectSize);
  // Where the last side's catalogue ends at the latest: sides of 1023 sectors each.
  static constexpr std::uint32_t kObjectSidesBytes = (kMaxObjectSides - 1) * 1023 * kSectorSize + kCatalogueBytes;

  const std::vector<TDFSDiscSide>& aDiscSides() const { return FaDiscSides; }

  // True when the bytes at pBuffer start a side with a plausible catalogue.
  static bool IsPlausibleSide(const std::uint8_t* pBuffer, std::size_t intLength);
  static bool IsPlausibleSide(const std::vector<std::uint8_t>& aImage, std::size_t intOffset = 0);

  // A side whose catalogue says 0 sectors (left so by some disc-building tools) but is
  // otherwise plausible, with every file inside the image's own length, is a DFS side
  // all the same: writes the image's own sector count (its length in sectors, at most
  // 800) into the catalogue and returns it. 0, and the image untouched, for any other.
  static std::uint16_t MendZeroSectorCount(std::vector<std::uint8_t>& aImage);
  // The sector count the catalogue at the start of aImage holds (0 for a short image).
  static std::uint16_t SectorCountOf(const std::vector<std::uint8_t>& aImage);

  // Cuts every side of the object (zelto::DFSObjectSides) after its last used sector
  // and writes its new sector count into its catalogue; the sides stay one behind the
  // other, and bytes behind the last side are dropped. aBuffer.size() is the object's
  // length, before and after. False when the buffer does not start with a plausible
  // DFS side (then it is untouched); true otherwise.
  static bool SquashDisc(std::vector<std::uint8_t>& aBuffer);
  // Pads every side of the object with zero bytes to a full 80-track side (800
  // sectors) and writes 800 into its catalogue; a last side already that long keeps its
  // catalogue and loses the bytes behind the full side. True when bytes were added.
  static bool ExpandDisc(std::vector<std::uint8_t>& aBuffer);

  // The same with the object's length held apart from the buffer: the object is the
  // first intObjectLength bytes of aBuffer (zero bytes behind a shorter buffer). On
  // return aBuffer holds exactly the new object and intObjectLength is its length.
  static bool SquashDisc(std::vector<std::uint8_t>& aBuffer, std::uint32_t& intObjectLength);
  static bool ExpandDisc(std::vector<std::uint8_t>& aBuffer, std::uint32_t& intObjectLength);

  // True when the object of intObjectLength bytes at pObject holds more than one side
  // by zelto::DFSObjectSides: a plausible catalogue follows its first side. Stray
  // bytes behind a side (the card's rounding, a file a little too long) never make a
  // second side, and neither does the object's length alone.
  static bool HoldsMoreThanOneSide(const TDFSDiscSide& rFirstSide, const std::uint8_t* pObject,
                                   std::size_t intObjectLength);
  static bool HoldsMoreThanOneSide(const TDFSDiscSide& rFirstSide, const std::vector<std::uint8_t>& aObject) {
    return HoldsMoreThanOneSide(rFirstSide, aObject.data(), aObject.size());
  }

 private:
  std::vector<TDFSDiscSide> FaDiscSides;
};
