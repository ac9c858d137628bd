#pragma once
// The card's on-disk records. All integers on the card are little-endian; the
// records are laid out so that a plain copy of their bytes is the card layout.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "card records are copied byte for byte and need a little-endian host");

struct TRZelto_GlobalHeader {
  char strSignature[8];
  std::uint8_t reserved_1[8];
  std::uint32_t intCatalogueEntries;
  std::uint32_t intFreePointer;
  std::uint8_t reserved_2[488];
};
static_assert(sizeof(TRZelto_GlobalHeader) == 512);

struct TRZelto_CatalogueEntry {
  std::uint8_t intObjectMaintype;
  std::uint8_t intObjectSubtype;
  std::uint16_t reserved_1;
  std::uint32_t intMMCAddress;
  std::uint32_t intSizeInBytes;
  std::uint32_t reserved_2;
  char strName[48];
};
static_assert(sizeof(TRZelto_CatalogueEntry) == 64);
using PRZelto_CatalogueEntry = TRZelto_CatalogueEntry*;

struct TRZelto_ObjectHeader {
  char strSignature[8];
  std::uint8_t reserved_1[8];
  TRZelto_CatalogueEntry rCatEntry;
  std::uint8_t reserved_2[432];
};
static_assert(sizeof(TRZelto_ObjectHeader) == 512);

struct TRZelto_FreespaceBlock {
  std::uint32_t intStartAddress;
  std::uint32_t intLength;
};

namespace zelto {

inline constexpr char kCardSignature[] = "ZeltoCat";
inline constexpr char kObjectSignature[] = "ZeltoEnt";
inline constexpr std::uint32_t kHeaderSize = 512;
inline constexpr std::uint32_t kEntrySize = 64;
inline constexpr std::uint32_t kObjectHeaderSize = 512;
inline constexpr std::uint32_t kSafetyZone = 8192;
inline constexpr std::uint32_t kFormatAreaSize = 102400;
inline constexpr std::uint8_t kFormatFill = 0xCC;
inline constexpr std::uint32_t kMaxCatalogueEntries = 65535;
inline constexpr std::int64_t kMaxUsableSize = 4294967295LL;
inline constexpr std::uint32_t kDFSSideSize = 204800;  // 80 tracks x 10 sectors x 256 bytes
inline constexpr std::size_t kMaxNameLength = 48;

// Main types
inline constexpr std::uint8_t kTypeDeleted = 0;
inline constexpr std::uint8_t kTypeFilingSystem = 1;
inline constexpr std::uint8_t kTypeTool = 2;
inline constexpr std::uint8_t kTypeImage = 3;
// Subtypes of main type 3
inline constexpr std::uint8_t kImageDFS = 1;
inline constexpr std::uint8_t kImageADFS = 2;
inline constexpr std::uint8_t kImageTape = 3;

// The name field up to its first zero byte (or all 48 bytes).
std::string EntryName(const TRZelto_CatalogueEntry& rEntry);
// Stores a name as 8-bit characters, the rest of the field zero; longer names are cut to 48.
void SetEntryName(TRZelto_CatalogueEntry& rEntry, const std::string& strName);

// A DFS image is squashed when its size is not a whole number of full sides.
bool IsSquashedDFS(const TRZelto_CatalogueEntry& rEntry);
bool IsDFSImage(const TRZelto_CatalogueEntry& rEntry);
bool IsTapeImage(const TRZelto_CatalogueEntry& rEntry);

// The name field without copying it.
std::string_view EntryNameView(const TRZelto_CatalogueEntry& rEntry);

// Kind, size and address as the listings print them, "%2d %2d %8.8X %8.8X " (the
// catalogue listing and the backup index both begin their lines with it).
std::string EntryColumnsText(const TRZelto_CatalogueEntry& rEntry);

// What an object's header block says of it, in its bytes 8 to 15 (zero when the
// object was added). The computer side finds objects through the catalogue alone
// and never reads header blocks, so the store records there what recovery needs
// to know after the catalogue is lost: an object moved to "Deleted objects" is
// marked so (and unmarked when it is moved back), and one removed for good or
// replaced is marked removed, which also tells it from an object that a damaged
// catalogue no longer lists.
enum class TObjectHeaderState { Live, Deleted, Removed };
inline constexpr char kHeaderMarkDeleted[8] = {'D', 'e', 'l', 'e', 't', 'e', 'd', 0};
inline constexpr char kHeaderMarkRemoved[8] = {'R', 'e', 'm', 'o', 'v', 'e', 'd', 0};
TObjectHeaderState HeaderState(const TRZelto_ObjectHeader& rHeader);
void SetHeaderState(TRZelto_ObjectHeader& rHeader, TObjectHeaderState state);
// The block carries the object signature and its entry copy points back at it
// (address = intHeaderAt + 512).
bool IsHeaderBlockAt(const TRZelto_ObjectHeader& rHeader, std::int64_t intHeaderAt);
// The block confirms the entry: name, kind, size and address agree. A deleted
// entry's block may still name the kind it had (the copy is rewritten only when
// the settings ask for it).
bool HeaderConfirms(const TRZelto_ObjectHeader& rHeader, const TRZelto_CatalogueEntry& rEntry);

// The catalogue sort key: "%2d%2d" of main type and subtype, then the name.
std::string CatalogueSortKey(const TRZelto_CatalogueEntry& rEntry);
// Compares two entries by that key (<0, 0, >0) without building it on the heap.
int CompareCatalogueOrder(const TRZelto_CatalogueEntry& a, const TRZelto_CatalogueEntry& b);

}  // namespace zelto

// Whether a main type and subtype name a kind the card knows.
bool IsValidKind(std::uint8_t intMain, std::uint8_t intSub);
