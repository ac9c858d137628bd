/*
 * Streams a tape object through ReadObject and hands its bytes to the TUEF in one of two ways,
 * chosen by the first byte.
 */
#include "core/view/TapeCatalogueRead.h"

#include <vector>

#include "core/card/ZeltoObjects.h"

namespace zelto {

bool ReadTapeCatalogue(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, TUEF& objTape, TUserMessages& rMessages) {
  constexpr std::uint8_t kSyncByte = 0x2A;
  enum class TForm { Unknown, Blocks, Whole } form = TForm::Unknown;
  std::vector<std::uint8_t> aWhole;
  TNoProgress rNoProgress;
  const TObjectRead read = ReadObject(
      rZelto, rEntry,
      [&](const std::uint8_t* p, std::uint32_t n) {
        // The form is fixed by the first non-empty piece and kept, because later pieces may begin
        // with any byte.
        if (form == TForm::Unknown && n > 0) form = p[0] == kSyncByte ? TForm::Blocks : TForm::Whole;
        if (form == TForm::Blocks)
          objTape.FeedTapeBlocks(p, n);
        else
          aWhole.insert(aWhole.end(), p, p + n);
        return true;
      },
      rNoProgress, rMessages);
  if (read != TObjectRead::Done) return false;
  // An object that delivered no bytes is still Unknown here and goes to FetchUEF with an empty
  // buffer.
  if (form == TForm::Blocks)
    objTape.FinishTapeBlocks();
  else
    objTape.FetchUEF(aWhole);  // whatever catalogue was found is shown
  return true;
}

}  // namespace zelto
