// AddDiscSide and the conversions on arbitrary bytes: nothing may be read outside the
// input, and every conversion, of one side or of each side of several, leaves a
// readable side.

#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/DSDImage.h"
#include "core/view/CatalogueText.h"
#include "core/view/HexViewText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t intSize) {
  const std::vector<std::uint8_t> aInput(pData, pData + intSize);

  TAcornDFSDiscObject objDisc;
  const bool lSide = objDisc.AddDiscSide(pData, intSize);  // the bare input: over-reads are caught
  if (lSide) {
    const TDFSDiscSide& rSide = objDisc.aDiscSides()[0];
    FUZZ_CHECK(rSide.intDiscTotalsectors >= 2 && rSide.intDiscTotalsectors <= 800);
    FUZZ_CHECK(rSide.intDiscLastSectorUsed <= rSide.intDiscTotalsectors);
    FUZZ_CHECK(rSide.aCatalogue.size() <= (rSide.lIsWatfordDFSCatalogue ? 62u : 31u));
    (void)zelto::ShowDFSSideCatalogue(rSide);
    (void)zelto::DFSSideCaption(0, rSide);
  }

  TAcornDFSDiscObject objSides;
  const std::size_t intSides = objSides.AddObjectSides(aInput);
  FUZZ_CHECK(intSides <= TAcornDFSDiscObject::kMaxObjectSides);
  FUZZ_CHECK((intSides > 0) == lSide);

  // Only a plausible side is ever converted.
  const bool lPlausible = lSide && objDisc.aDiscSides()[0].lPlausibleCatalogue;
  std::vector<std::uint8_t> aSquashed = aInput;
  FUZZ_CHECK(TAcornDFSDiscObject::SquashDisc(aSquashed) == lPlausible);
  std::vector<std::uint8_t> aExpanded = aInput;
  const bool lPadded = TAcornDFSDiscObject::ExpandDisc(aExpanded);
  if (!lPlausible) {
    FUZZ_CHECK(aSquashed == aInput && aExpanded == aInput && !lPadded);
  } else {
    const bool lMultiSide = TAcornDFSDiscObject::HoldsMoreThanOneSide(objDisc.aDiscSides()[0], aInput);
    // Every side of a multi-side object is converted on its own; each result must
    // still read as a disc (checked below).
    if (!lMultiSide) FUZZ_CHECK(aExpanded.size() == TAcornDFSDiscObject::kFullSideBytes);
    if (!lMultiSide) FUZZ_CHECK(lPadded == (aExpanded.size() > intSize));
    TAcornDFSDiscObject objAfter;
    FUZZ_CHECK(objAfter.AddDiscSide(aSquashed));
    FUZZ_CHECK(objAfter.AddDiscSide(aExpanded));
  }

  // The length form: the object is the first half of the buffer.
  const auto intHalf = static_cast<std::uint32_t>(intSize / 2);
  std::uint32_t intLength = intHalf;
  std::vector<std::uint8_t> aHalf = aInput;
  if (TAcornDFSDiscObject::SquashDisc(aHalf, intLength)) {
    FUZZ_CHECK(aHalf.size() == intLength);
  } else {
    FUZZ_CHECK(aHalf == aInput && intLength == intHalf);
  }

  (void)zelto::DeinterleaveDSD(aInput, true);
  (void)zelto::ShowHexView(aInput, true, static_cast<std::uint32_t>(intSize), 2048, 16);
  return 0;
}
