// The store's part of check, repair and recovery: reading the card past the
// cache, and writing a whole new header and catalogue over a damaged one.

#include <algorithm>
#include <cstring>

#include "core/card/CatalogueJournal.h"
#include "core/card/Zelto.h"

using namespace zelto;

// The session lasts for the whole call, and the overlay is applied to the raw bytes only after
// ReadDirect has filled them.
bool TZelto::ReadUncached(std::int64_t intAddress, std::uint8_t* pBytes, std::size_t intCount) {
  const TDeviceSession session(*this);
  if (!session || !FpDevice) return false;
  if (!ReadDirect(intAddress, pBytes, intCount)) return false;
  ApplyOverlay(pBytes, intAddress, intCount);
  return true;
}

// Only the span from the first to the last differing sector is written. With 512-byte sectors,
// changes in sectors 1 and 3 of a 2048-byte image write bytes 512 to 2047, sector 2 included.
bool TZelto::RewriteCatalogueArea(const std::vector<std::uint8_t>& aImage, std::int64_t intAreaEnd) {
  if (FAccess != TCardAccess::Write) {
    FrMessages.Error("Error - The card in '" + DriveDisplayName(FstrMMCDevicename) +
                     "' was opened for reading only, so nothing was written to it.");
    return false;
  }
  const TDeviceSession session(*this);
  if (!session) return false;
  const std::size_t intSector = FintMMCDeviceSectorsize;
  // FlushCache stands last, so it runs only for an image of whole sectors that fits the area; if
  // it fails, nothing of the image is written.
  if (intSector == 0 || aImage.empty() || aImage.size() % intSector != 0 ||
      static_cast<std::int64_t>(aImage.size()) > std::min(intAreaEnd, WindowLimit()) || !FlushCache()) {
    return false;
  }
  FaCardCatalogue.assign(aImage.size(), 0);
  bool lResult = ReadDirect(0, FaCardCatalogue.data(), aImage.size());
  std::size_t intFirst = aImage.size(), intLast = 0;
  // An image equal to the card leaves intFirst at the image size and intLast at 0, so the write
  // below is skipped and the result stays true.
  for (std::size_t s = 0; lResult && s < aImage.size(); s += intSector) {
    if (std::memcmp(aImage.data() + s, FaCardCatalogue.data() + s, intSector) != 0) {
      intFirst = std::min(intFirst, s);
      intLast = s + intSector;
    }
  }
  if (lResult && intFirst < intLast) {
    const std::int64_t intJournalAt = static_cast<std::int64_t>(aImage.size());
    const std::int64_t intJournalEnd =
        intJournalAt + static_cast<std::int64_t>(journal::JournalLength(intLast - intFirst, intSector));
    // A change of one sector, or a journal that would not fit behind the image, is written
    // directly.
    if (intLast - intFirst > intSector && intJournalEnd <= std::min(intAreaEnd, WindowLimit())) {
      lResult = WriteJournaled(aImage.data(), intFirst, intLast, intJournalAt) && SyncDevice();
    } else {
      lResult = WriteThrough(static_cast<std::int64_t>(intFirst), aImage.data() + intFirst, intLast - intFirst) &&
                SyncDevice();
    }
  }
  // Whatever happened, what the card now holds is loaded afresh.
  ForgetCardCatalogue();
  // The header is read before the catalogue, and neither changes lResult, which tells only how the
  // write went.
  FlZeltoValidZelto = ReadGlobalHeader();
  ReadCatalogue();
  return lResult;
}
