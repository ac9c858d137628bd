#pragma once
// The properties every tape reading must keep, shared by the tape fuzz targets.

#include <cstdint>

#include "FuzzCheck.h"
#include "core/formats/UEF.h"
#include "core/view/CatalogueText.h"

inline void CheckTape(const std::uint8_t* pData, std::size_t intSize) {
  TUEF objTape;
  objTape.FetchUEF(pData, intSize);
  (void)zelto::ShowTapeCatalogue(objTape);
  FUZZ_CHECK(objTape.GetUEFCatEntry(objTape.aCatalogue().size()) == nullptr);
  FUZZ_CHECK(static_cast<std::size_t>(objTape.intTapeimgSize()) == objTape.aUseableData().size());

  // What goes onto the card is a plain sequence of whole blocks: reading it again gives it back.
  TUEF objPlain;
  FUZZ_CHECK(!objPlain.FetchUEF(objTape.aUseableData()));
  FUZZ_CHECK(objPlain.aUseableData() == objTape.aUseableData());
  FUZZ_CHECK(objPlain.aNotes().empty());
}
