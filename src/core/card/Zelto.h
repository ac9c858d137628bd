#pragma once
// TZelto, the card store: the one object through which the program reaches the
// card. It owns the device, the single sector-cache window, the catalogue entry
// records (each at a fixed address until removed) and the free-space map.
//
// What a change survives. Object data and header blocks go only into space that
// neither the catalogue in memory nor the catalogue last made durable on the card
// refers to; space freed by a change is offered again only after the catalogue
// that frees it has been written and synced. When only such space would make
// room, the store writes the catalogue there and then (a run is then saved in
// two or more sound steps). The header and catalogue are written last, after the
// object data is durable: the sectors that changed, from a full image in memory.
// One sector is written as it is; entries only added behind the old catalogue
// go first and the header that counts them last; anything else goes through the
// catalogue journal (CatalogueJournal.h), which Initialize finishes when a cut
// interrupted it. So:
//  - a write that fails at any point leaves the old catalogue or the new one,
//    and the change stays unwritten in memory for a retry;
//  - a sync that fails may have dropped everything written since the last good
//    one (Linux marks those pages clean, so a later sync succeeds without them).
//    From then on the store writes no catalogue at all, and refuses every change
//    and flush with a message: the card keeps the catalogue of its last good
//    sync, which lists only data that was durable then;
//  - a power cut that drops every unsynced write, or tears a write at a sector
//    boundary, leaves the old catalogue or the new one;
//  - a process killed at any instant, even inside a write that the system ends
//    at a page boundary, leaves the old catalogue or the new one;
// in each case with every object that it lists intact. There is no exception for
// a full card. The journal needs a free stretch above the format area of about
// the catalogue's size: an object is placed only where such a stretch stays free
// for the catalogue it makes (it counts as no room otherwise), and on a card that
// has no such stretch (filled by another program) a change that would rewrite
// the catalogue is refused before anything is written, with a message that says
// how many bytes the journal needs. A catalogue of more than one sector is never
// rewritten in place.
// Header blocks record an object's deletion and removal (ZeltoRecords.h):
// moving an object to "Deleted objects" marks its block, moving it back clears
// the mark, and removing or replacing it for good marks it removed. Only the
// block's own bytes 8 to 15 change, in the object's own space.
//
// A lost catalogue. When the card's header or the slots behind its count show
// objects, confirmed by their header blocks, that the catalogue does not list
// (a free pointer below the lowest listed object, a count cut short), the store
// writes nothing to the card until they are recovered (the check's recovery) or
// let go (ForgetObjects). The test at load reads a few header blocks only, and
// only on a card whose header disagrees with its catalogue.
//
// A format writes the empty header before its fill, so it too leaves either the
// old card or an empty one.
//
// The card is claimed while the store lives: shared for reading, exclusive for
// writing, so that a second writer is refused instead of losing objects (an
// image file and a loop device over it count as one card).
//
// A journal mark that no longer fits the card (another program changed the
// header or catalogue since) is never replayed; a store that may write puts back
// the bytes the journal saved from the mark sector at its first catalogue write,
// so a store that is refused or changes nothing leaves the card as it was.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/card/BlockDevice.h"
#include "core/card/DebugLog.h"
#include "core/card/ZeltoRecords.h"
#include "core/common/LargeBlock.h"
#include "core/settings/Settings.h"
#include "core/ui/UserMessages.h"

// What the store found when it opened the card.
enum class TCardState {
  NoDrive,           // no drive configured, or the volume could not be opened
  InUse,             // another program holds the card
  NoMedium,          // the volume does not answer (a reader without a card)
  Unreadable,        // reading the header or catalogue failed; the device error was shown
  NotFormatted,      // no Zelto signature
  DamagedCatalogue,  // the signature, but a catalogue that says nothing reliable
  Zelto,             // catalogue loaded; single entries may still be damaged (lCardDamaged)
};

// How the store claims the card: readers share it, a writer holds it alone.
enum class TCardAccess { Read, Write };

// Hands out an object's bytes in order: a pointer to the next intCount bytes, valid
// until the next call, or null when they cannot be had (the source has said why).
using TObjectSource = std::function<const std::uint8_t*(std::uint32_t intCount)>;

class TZelto {
 public:
  // Create: an empty store with no device. The settings and messages outlive the store.
  TZelto(const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages,
         TBlockDeviceFactory fnDeviceFactory = OpenPlatformBlockDevice);
  // Destroy: flushes what is unwritten, then releases everything.
  virtual ~TZelto();
  TZelto(const TZelto&) = delete;
  TZelto& operator=(const TZelto&) = delete;

  // Opens the card with a cache of at least intMaxCacheSize bytes and claims it
  // for access. False when the volume cannot be opened, is in use by another
  // program (both reported), or no drive is configured.
  bool Initialize(std::uint32_t intMaxCacheSize, const std::string& strDrivename,
                  TCardAccess access = TCardAccess::Write);

  // Copies card bytes into pBuffer. Small reads go through the cache; a range of at
  // least the cache's size outside the cache window goes straight from the device
  // into pBuffer (after unwritten bytes are written), so it neither costs a copy nor
  // evicts the window. False when the device failed (already reported) or the range
  // lies outside the card's usable area.
  bool ReadMMC(void* pBuffer, std::int64_t intZeltoAddress, std::uint32_t intTotalBytesToTransfer);

  // Writes the catalogue and every dirty byte to the card and makes them durable.
  // False when something did not reach the card; it then stays dirty.
  bool FlushMMCDevice(bool lWriteBytes = true);
  // Between these, object data goes to the card in aligned pieces of kBulkPieceSize
  // (SD cards write fastest in whole erase blocks) instead of through the cache
  // window, and the device stays open. Calls nest; each start needs its stop.
  bool StartBulktransfer();
  bool StopBulktransfer();
  static constexpr std::uint32_t kBulkPieceSize = 4 * 1024 * 1024;

  // Catalogue edits.
  bool AddObjectToZelto(PRZelto_CatalogueEntry pCatEntry, const void* pBuffer, bool lOverwriteExisting);
  // The same with the bytes taken from fnSource piece by piece as they are written, so
  // that no object has to be held whole in memory. The place is found before the first
  // byte is asked for; a source that fails leaves the catalogue as it was.
  bool AddObjectToZelto(PRZelto_CatalogueEntry pCatEntry, const TObjectSource& fnSource, bool lOverwriteExisting);
  // Places new data for the catalogued entry pExisting (whatever namesakes exist) as
  // AddObjectToZelto does when it replaces; pCatEntry gives kind, name and length.
  bool ReplaceObject(PRZelto_CatalogueEntry pExisting, PRZelto_CatalogueEntry pCatEntry, const void* pBuffer);
  // Whether the last add or replace failed only for want of room (card or catalogue
  // full), which the store does not report; any other failure it has reported itself.
  bool lLastPlaceFoundNoRoom() const { return FlNoRoom; }
  bool UpdateCatEntry(PRZelto_CatalogueEntry pCatEntry, const TRZelto_CatalogueEntry* pNewCatEntry);
  bool DeleteCatEntry(PRZelto_CatalogueEntry pCatEntry);
  bool ObjectExists(const TRZelto_CatalogueEntry* pCatEntry) const;
  static std::string SanitizeFilename(const std::string& strFilename);
  bool FormatMMC();

  // Properties.
  bool lValidDevice() const { return FlMMCDeviceValid; }
  bool lValidZelto() const { return FlZeltoValidZelto; }
  TCardState CardState() const { return FCardState; }
  // The card carried the signature but its catalogue could not be loaded.
  bool lDamagedCatalogue() const { return FCardState == TCardState::DamagedCatalogue; }
  // A read of the header or catalogue failed: nothing is known of the card.
  bool lUnreadable() const { return FCardState == TCardState::Unreadable; }
  // The catalogue loaded but some entries are damaged; the store writes nothing.
  bool lCardDamaged() const { return !FaDamage.empty(); }
  std::size_t intDamagedEntries() const { return FaDamage.size(); }
  // Why an entry is damaged ("lies inside the catalogue area", "ends beyond the
  // usable size of the card", "overlaps \"NAME\""); empty for an intact entry.
  std::string strEntryDamage(const TRZelto_CatalogueEntry* pCatEntry) const;
  // The first damage found, as "entry K ("NAME") lies ...", plus how many more.
  std::string strDamageSummary() const;
  // How many of the entry's data bytes the card holds: its size, less for a
  // damaged entry that runs past the usable area.
  std::uint32_t intReadableBytes(const TRZelto_CatalogueEntry& rEntry) const;
  // True when the card may be written. Otherwise shows the one message that says
  // why (damaged card, read-only access, unreadable card) and returns false.
  bool CheckWritable();
  // A format is offered: a card that answered and was read, unless single entries
  // are damaged (their intact objects are to be backed up first). A catalogue that
  // says nothing reliable can't be backed up, so formatting it stays possible.
  bool lFormatAllowed() const;
  // Objects that header blocks confirm, that the catalogue does not list and that
  // no listed object has overwritten, found at load where the header or the slots
  // behind the count point at them; none on a sound card. While there are any, the
  // card is not written (CheckWritable says why).
  const std::vector<TRZelto_CatalogueEntry>& aLostObjects() const { return FaLostObjects; }
  // The user lets the objects go: marks each one's header block removed (those
  // that still are unlisted objects of their own), so they no longer hold the card,
  // and marks the catalogue for writing with the free pointer it implies. False
  // (reported) when the card may not be written or a block could not be written.
  bool ForgetObjects(const std::vector<TRZelto_CatalogueEntry>& aGone);
  std::uint32_t intTotalObjects() const { return FrGlobalHeader.intCatalogueEntries; }
  std::int64_t intTotalMMCSizeReal() const { return FintMMCDeviceTotalSizeReal; }
  std::int64_t intTotalMMCSizeUsable() const { return FintMMCDeviceTotalSizeUsable; }
  std::int64_t intTotalUsed() const;
  std::uint16_t intSectorSize() const { return FintMMCDeviceSectorsize; }
  bool lAnyBytesUnwritten() const;
  const std::vector<PRZelto_CatalogueEntry>& aCatalogue() const { return FaZeltoCatalogue; }
  // What the catalogue in memory leaves free. Space freed since the last flush
  // shows here at once, but new objects go there only once the catalogue that
  // frees it is durable. Built on first use after a load or change, so loading
  // a large card stays fast.
  const std::vector<TRZelto_FreespaceBlock>& aFreespaceMap() const;
  std::int64_t intCacheStart() const { return intCacheZeltoStartaddress; }
  std::uint32_t intCachedBytes() const { return intCacheBytesCached; }
  std::uint32_t intCacheCapacity() const { return intCacheSize; }
  const std::string& strDeviceName() const { return FstrMMCDevicename; }
  const TRZelto_GlobalHeader& rGlobalHeader() const { return FrGlobalHeader; }
  std::uint32_t intFreePointer() const { return FrGlobalHeader.intFreePointer; }
  std::uint32_t intSafetyZone() const { return FintMMCDeviceSafetyZone; }
  bool lDeviceOpen() const { return FpDevice && FpDevice->IsOpen(); }

  // Recomputes the entry count and the free pointer; the free-space map follows on its next use.
  void UpdateFreePointer();

  // For check, repair and recovery (check/ZeltoCatalogueRewrite.cpp).
  // Reads whole sectors straight from the device, past the cache: false when the
  // device failed or returned fewer bytes (reported).
  bool ReadUncached(std::int64_t intAddress, std::uint8_t* pBytes, std::size_t intCount);
  // Writes aImage (the header and catalogue sectors from address 0) over the card's
  // own, whatever the loaded catalogue says, then loads the card again. The changed
  // sectors go through the catalogue journal when the journal fits between the
  // image's end and intAreaEnd, else in place; nothing from intAreaEnd up to the
  // safety zone is written.
  bool RewriteCatalogueArea(const std::vector<std::uint8_t>& aImage, std::int64_t intAreaEnd);

 private:
  friend class TZeltoTestAccess;  // tests drive the private write path directly

  // Holds the device open for one operation: opens it unless it is open already,
  // and at the end of the scope closes it only if it opened it, on every way out.
  class TDeviceSession {
   public:
    explicit TDeviceSession(TZelto& rZelto) : FrZelto(rZelto) { FlOpen = FrZelto.OpenDevice(FlAlreadyOpen); }
    ~TDeviceSession() {
      if (FlOpen && !FlAlreadyOpen) FrZelto.CloseDevice();
    }
    TDeviceSession(const TDeviceSession&) = delete;
    TDeviceSession& operator=(const TDeviceSession&) = delete;
    // Whether the device is open for the operation; false after an error that has been shown.
    explicit operator bool() const { return FlOpen; }

   private:
    TZelto& FrZelto;
    bool FlAlreadyOpen = false;
    bool FlOpen = false;
  };

  bool PlaceObject(PRZelto_CatalogueEntry pCatEntry, const TObjectSource& fnSource, PRZelto_CatalogueEntry pTarget);
  std::int64_t FindPlace(std::int64_t intNeeded);
  std::int64_t LowestClaimed() const;
  void KeepDurableSpace();
  bool ReleaseFreedSpace();
  bool KnowCardCatalogue(std::size_t intLength);
  void ForgetCardCatalogue();
  bool ClaimCard();
  std::int64_t FindDamage();
  // intLowestAny: the lowest header address of all entries, as FindDamage gave it.
  void FindLostObjects(std::uint32_t intCardFreePointer, std::int64_t intLowestAny);
  bool MarkHeaderBlock(const TRZelto_CatalogueEntry& rEntry, bool lRewriteCopy, const TRZelto_CatalogueEntry& rCopy,
                       zelto::TObjectHeaderState state);
  bool OpenDevice(bool& lAlreadyOpen);
  void CloseDevice();
  bool GetDeviceGeometry();
  bool ReadGlobalHeader();
  void ReadCatalogue();
  bool FillCache(std::int64_t intAddress);
  bool InCacheWindow(std::int64_t intAddress) const;
  bool InUsableArea(const char* pWhat, std::int64_t intAddress, std::uint32_t intCount);
  void BuildFreespaceMap() const;
  void FreeStretches(const std::vector<std::pair<std::int64_t, std::int64_t>>& aClaimed,
                     std::vector<TRZelto_FreespaceBlock>& aFree) const;
  void FreeStretches(const std::vector<std::pair<std::int64_t, std::int64_t>>& aClaimed, std::int64_t intBegin,
                     std::vector<TRZelto_FreespaceBlock>& aFree) const;
  std::vector<std::pair<std::int64_t, std::int64_t>> ClaimedStretches() const;
  const std::vector<TRZelto_FreespaceBlock>& PlacementMap();
  void EnsureOccupied() const;
  bool ReadCatalogueEntries(std::uint32_t intCount);
  bool FlushCache();
  bool SyncDevice();
  bool WriteRawBytes(const void* pBuffer, std::int64_t intZeltoAddress, std::uint32_t intTotalBytesToTransfer);
  // The bulk path (ZeltoBulk.cpp).
  bool ReadStraight(std::uint8_t* pOut, std::int64_t intAddress, std::uint32_t intCount);
  bool WriteBulk(const std::uint8_t* pIn, std::int64_t intAddress, std::uint32_t intCount);
  bool StartBulkRun(std::int64_t intAddress);
  bool FlushBulkPiece();
  bool ReadAroundRun(std::uint32_t intFrom, std::uint32_t intTo);
  void DropBulkPiece() { FintBulkFrom = FintBulkTo = 0; }
  bool lBulkRunHeld() const { return FintBulkFrom < FintBulkTo; }
  bool WriteCatalogue();
  bool WriteCatalogueSectors(const std::uint8_t* pImage, std::size_t intFirst, std::size_t intLast,
                             std::size_t intOldCount);
  // The catalogue journal (ZeltoJournal.cpp).
  bool RecoverCatalogue();
  bool WriteJournaled(const std::uint8_t* pImage, std::size_t intFirst, std::size_t intLast, std::int64_t intJournalAt);
  std::int64_t FindJournalPlace(std::size_t intLength, std::size_t intOldCount,
                                std::pair<std::int64_t, std::int64_t> rPlacing = {0, 0});
  std::size_t WholeCatalogueJournal(std::size_t intEntries) const;
  // Entries of the catalogue the card holds (its last durable one).
  std::size_t CardEntries() const { return FlDurableKept ? FaDurable.size() : FaZeltoCatalogue.size(); }
  bool lJournalFits(std::size_t intEntries, std::pair<std::int64_t, std::int64_t> rPlacing = {0, 0});
  void ReportNoJournalRoom(std::size_t intJournal, bool lAtFlush);
  bool CheckJournalRoom(std::size_t intEntries);
  bool PutBackStaleMark();
  bool SyncLostRefuses();
  bool WriteMarkSector(const std::vector<std::uint8_t>& aSector);
  bool WriteThrough(std::int64_t intAddress, const std::uint8_t* pBytes, std::size_t intCount);
  bool ReadDirect(std::int64_t intAddress, std::uint8_t* pBytes, std::size_t intCount);
  void ApplyOverlay(std::uint8_t* pBytes, std::int64_t intAddress, std::size_t intCount) const;
  std::int64_t MarkAddress() const { return WindowLimit(); }
  void EnsureSorted();
  void InsertInOrder(PRZelto_CatalogueEntry pCatEntry);
  void ReleaseEntry(PRZelto_CatalogueEntry pCatEntry);
  void Occupy(const TRZelto_CatalogueEntry& rEntry);
  void Vacate(const TRZelto_CatalogueEntry& rEntry);
  void MarkCacheClean();
  std::int64_t WindowLimit() const;  // usable size minus the safety zone
  void ReportDeviceError(const std::string& strWhat, const std::string& strReason);
  bool OwnsEntry(const TRZelto_CatalogueEntry* pCatEntry) const;
  void ClearCatalogue();

  const TZeltoExplorerSettings& FrSettings;
  TUserMessages& FrMessages;
  TBlockDeviceFactory FfnDeviceFactory;
  TDebugLog FrDebugLog;

  std::string FstrMMCDevicename;
  std::unique_ptr<TBlockDevice> FpDevice;
  std::uint16_t FintMMCDeviceSectorsize = 0;
  std::int64_t FintMMCDeviceTotalSizeReal = 0;
  std::int64_t FintMMCDeviceTotalSizeUsable = 0;
  std::uint32_t FintMMCDeviceSafetyZone = zelto::kSafetyZone;
  bool FlMMCDeviceValid = false;
  bool FlZeltoValidZelto = false;
  TCardState FCardState = TCardState::NoDrive;
  TCardAccess FAccess = TCardAccess::Write;
  // Damaged entries found on load, with what is wrong with each.
  std::unordered_map<const TRZelto_CatalogueEntry*, std::string> FaDamage;
  std::string FstrFirstDamage;  // "entry K ("NAME") ..." of the first damaged entry in card order
  std::vector<TRZelto_CatalogueEntry> FaLostObjects;  // found at load, in the order found
  TRZelto_GlobalHeader FrGlobalHeader{};
  bool FlCatalogueDirty = false;
  // The catalogue in memory is the card's with entries added behind its end: such a
  // catalogue reaches the card without a journal. Any other change needs one.
  bool FlOnlyAppended = true;
  bool FlNoRoom = false;
  bool FlUnsyncedWrites = false;  // bytes written to the device but not yet made durable
  bool FlSyncFailed = false;      // a sync failed: what was written since the last good one may be gone
  int FintBulkDepth = 0;

  std::vector<std::uint8_t> pCache;
  std::int64_t intCacheZeltoStartaddress = 0;
  std::uint32_t intCacheSize = 0;
  std::uint32_t intCacheBytesCached = 0;
  std::uint32_t intCacheDirtyStart = 0;
  std::uint32_t intCacheDirtyEnd = 0;

  // Object bytes of a bulk transfer not yet on the card: [FintBulkFrom, FintBulkTo)
  // of the piece that starts at FintBulkPieceAt. While a run is held, the cache
  // window stays clear of its piece, and anything that fills or flushes the
  // window writes the run first.
  std::vector<std::uint8_t> FaBulkPiece;
  std::int64_t FintBulkPieceAt = 0;
  std::uint32_t FintBulkFrom = 0;
  std::uint32_t FintBulkTo = 0;

  std::vector<PRZelto_CatalogueEntry> FaZeltoCatalogue;  // owned records
  // Entries loaded from the card live in one block; later ones are allocated singly.
  zelto::TLargeBlock FpLoadedBlock;  // the catalogue area as read
  TRZelto_CatalogueEntry* FpLoadedEntries = nullptr;
  std::size_t FintLoadedEntries = 0;
  std::size_t FintSinglyAllocated = 0;
  bool FlCatalogueSorted = true;  // the card's own order is kept until the first change
  mutable std::vector<TRZelto_FreespaceBlock> FaZeltoFreespaceMap;
  mutable bool FlFreespaceMapStale = false;
  // The stretches the entries occupy (header block to data end), sorted by start
  // and kept in step with the catalogue once built, so a change costs no sort.
  mutable std::vector<std::pair<std::int64_t, std::int64_t>> FaOccupied;
  mutable bool FlOccupiedBuilt = true;
  // The stretches that the catalogue last made durable on the card refers to,
  // taken at the first change after a load or flush. Until the next durable
  // catalogue they stay claimed, so a change never overwrites what the card's
  // own catalogue still lists.
  std::vector<std::pair<std::int64_t, std::int64_t>> FaDurable;
  bool FlDurableKept = false;
  std::vector<TRZelto_FreespaceBlock> FaPlacementMap;
  // The header and catalogue sectors as they are on the card (read at the first
  // catalogue write, then kept in step); empty while unknown.
  std::vector<std::uint8_t> FaCardCatalogue;
  // A journal whose mark may be live on the card: its space stays claimed, and
  // the mark sector's earlier bytes go back there once the catalogue is written.
  bool FlJournalLive = false;
  std::pair<std::int64_t, std::int64_t> FaJournalClaim{0, 0};
  std::vector<std::uint8_t> FaMarkBefore;
  // A mark the load found stale, and the bytes that go back in its sector at the
  // first catalogue write; whether the load finished an interrupted write.
  bool FlStaleMark = false;
  std::vector<std::uint8_t> FaStaleMarkBefore;
  bool FlFinishedAtOpen = false;
  // Reading only, a journal that the card has not finished copying is shown
  // over the bytes read from the card.
  std::int64_t FintOverlayAt = 0;
  std::vector<std::uint8_t> FaOverlay;
};
