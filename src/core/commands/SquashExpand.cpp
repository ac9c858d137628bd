#include "core/commands/SquashExpand.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "core/formats/AcornDFS.h"
#include "core/formats/DFSSides.h"

using namespace zelto;

namespace {

struct TConversionTexts {
  const char* strProgressTitle;
  const char* strNoRoomBefore;
  const char* strNoRoomAfter;
  const char* strVerbDone;  // "expanded" in "k of n discs could not be expanded"
  const char* strVerbing;   // "expanding" in "... which expanding would cut"
};

// How many names the summary of the discs that did not fit lists.
constexpr std::size_t kSummaryNames = 5;

TConversionTexts TextsOf(TDiscConversion conversion) {
  // The two messages differ in spelling as well as in the verb.
  if (conversion == TDiscConversion::Squash)
    return {"Squashing DFS-object", "Could not squash '", "' - not enough contiguous free space or Zelto is full!",
            "squashed", "squashing"};
  return {"Expanding DFS-object", "Could not expand '", "' - not enough contigous free space or Zelto is full!",
          "expanded", "expanding"};
}

// One disc that did not fit gets its own message; many get one summary, so a run
// over hundreds of discs does not stop at a box for each.
std::string NoRoomMessage(const TConversionTexts& rTexts, const std::vector<std::string>& aNames,
                          std::size_t intTried) {
  if (aNames.size() == 1) return rTexts.strNoRoomBefore + aNames.front() + rTexts.strNoRoomAfter;
  std::string strText = std::to_string(aNames.size()) + " of " + std::to_string(intTried) + " discs could not be " +
                        rTexts.strVerbDone + ": not enough contiguous free space\n";
  for (std::size_t i = 0; i < aNames.size() && i < kSummaryNames; ++i) strText += "\n" + aNames[i];
  if (aNames.size() > kSummaryNames) strText += "\n... and " + std::to_string(aNames.size() - kSummaryNames) + " more";
  return strText;
}

// Discs that were in the asked-for form already: the run changed nothing of them.
std::string UnchangedMessage(const TConversionTexts& rTexts, const std::vector<std::string>& aNames) {
  if (aNames.size() == 1)
    return "The disc '" + aNames.front() + "' was " + rTexts.strVerbDone + " already: nothing changed.";
  std::string strText = std::to_string(aNames.size()) + " discs were " + rTexts.strVerbDone +
                        " already: nothing changed.\n";
  for (std::size_t i = 0; i < aNames.size() && i < kSummaryNames; ++i) strText += "\n" + aNames[i];
  if (aNames.size() > kSummaryNames) strText += "\n... and " + std::to_string(aNames.size() - kSummaryNames) + " more";
  return strText;
}

bool InCatalogue(const TZelto& rZelto, const TRZelto_CatalogueEntry* pEntry) {
  const auto& aCatalogue = rZelto.aCatalogue();
  return pEntry && std::find(aCatalogue.begin(), aCatalogue.end(), pEntry) != aCatalogue.end();
}

// Writes the converted bytes as the new content of pEntry itself; replacing by name
// could take an earlier namesake of another kind and leave two entries for one object.
bool ReplaceObject(TZelto& rZelto, PRZelto_CatalogueEntry pEntry, const std::vector<std::uint8_t>& aData,
                   std::uint32_t intLength) {
  TRZelto_CatalogueEntry rRequest = *pEntry;
  rRequest.intSizeInBytes = intLength;
  return rZelto.ReplaceObject(pEntry, &rRequest, aData.data());
}

// The object's bytes; false when they cannot be had (the device error is already shown).
bool ReadObject(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, std::vector<std::uint8_t>& aData) {
  try {
    aData.assign(rEntry.intSizeInBytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return rZelto.ReadMMC(aData.data(), rEntry.intMMCAddress, rEntry.intSizeInBytes);
}

float ProgressPercent(std::size_t i, std::size_t intCount) {
  // Whole percent, halves to the even neighbour.
  return static_cast<float>(std::nearbyint(static_cast<double>(i) * 100.0 / static_cast<double>(intCount)));
}

}  // namespace

std::uint32_t zelto::DiscLengthWithoutRounding(std::uint32_t intSizeInBytes, std::uint32_t intFirstSideLength,
                                               std::uint32_t intCardSectorSize) {
  if (intFirstSideLength == 0 || intSizeInBytes <= intFirstSideLength) return intSizeInBytes;
  const std::uint32_t intBehind = intSizeInBytes % intFirstSideLength;
  return intBehind < std::max<std::uint32_t>(intCardSectorSize, 1) ? intSizeInBytes - intBehind : intSizeInBytes;
}

TRDiscConversionRun ConvertDiscObjects(TZelto& rZelto, const std::vector<PRZelto_CatalogueEntry>& aSelection,
                                       TDiscConversion conversion, TProgress& rProgress, TUserMessages& rMessages) {
  TRDiscConversionRun rRun;
  rRun.aOutcomes.assign(aSelection.size(), TDiscConversionOutcome::NotReached);
  // A damaged card is refused before any disc is read: a damaged entry's stated
  // size is no size to allocate.
  if (aSelection.empty() || !rZelto.CheckWritable()) return rRun;
  const TConversionTexts rTexts = TextsOf(conversion);

  rProgress.Start(rTexts.strProgressTitle, true, true);
  // A card that cannot be opened (the store has said so) would fail every object.
  const bool lCardOpen = rZelto.StartBulktransfer();
  std::vector<std::string> aNoRoom;
  std::vector<std::string> aUnchanged;
  std::size_t intTried = 0;
  for (std::size_t i = 0; lCardOpen && i < aSelection.size() && !rRun.lCancelled; ++i) {
    TDiscConversionOutcome& rOutcome = rRun.aOutcomes[i];
    const PRZelto_CatalogueEntry pEntry = aSelection[i];
    if (!InCatalogue(rZelto, pEntry) || !IsDFSImage(*pEntry)) {
      rOutcome = TDiscConversionOutcome::Skipped;
      continue;
    }
    const std::string strName = EntryName(*pEntry);
    ++intTried;
    // A Cancel seen here stops the run after this object, which is still converted.
    rRun.lCancelled = rProgress.UpdateProgress(ProgressPercent(i + 1, aSelection.size()), "Object: " + strName);

    std::vector<std::uint8_t> aData;
    const std::uint32_t intSizeBefore = pEntry->intSizeInBytes;
    if (!ReadObject(rZelto, *pEntry, aData)) {
      rMessages.Error("Could not read from Zelto.");
      rOutcome = TDiscConversionOutcome::NotReadable;
      continue;
    }
    // Only a plausible catalogue is trusted to say where a disc's bytes may be cut.
    TAcornDFSDiscObject objDisc;
    if (!objDisc.AddDiscSide(aData) || !objDisc.aDiscSides().front().lPlausibleCatalogue) {
      rOutcome = TDiscConversionOutcome::NotADFSSide;
      continue;
    }
    std::uint32_t intLength = DiscLengthWithoutRounding(
        pEntry->intSizeInBytes, objDisc.aDiscSides().front().intSideLength(), rZelto.intSectorSize());
    aData.resize(intLength);
    // Bytes behind the last side are no disc: the conversion would drop them unseen.
    // Up to one card sector of them is the slop of a file a little too long.
    const std::uint32_t intSidesEnd = DFSSidesEnd(DFSObjectSides(aData), intLength);
    if (intLength - intSidesEnd > rZelto.intSectorSize() &&
        !IsFiller(aData.data() + intSidesEnd, intLength - intSidesEnd)) {
      rMessages.Error("The object '" + strName + "' holds " + std::to_string(intLength - intSidesEnd) +
                      " bytes behind its last DFS side, which " + rTexts.strVerbing +
                      " would cut; it was left as it is.");
      rOutcome = TDiscConversionOutcome::BytesBehindSides;
      continue;
    }
    const std::vector<std::uint8_t> aBefore = aData;
    if (conversion == TDiscConversion::Squash)
      TAcornDFSDiscObject::SquashDisc(aData, intLength);
    else
      TAcornDFSDiscObject::ExpandDisc(aData, intLength);

    if (ReplaceObject(rZelto, pEntry, aData, intLength)) {
      rOutcome = TDiscConversionOutcome::Converted;
      ++rRun.intConverted;
      if (aData == aBefore && intLength == intSizeBefore) aUnchanged.push_back(strName);
    } else {
      aNoRoom.push_back(strName);
      rOutcome = TDiscConversionOutcome::NoRoom;
    }
  }
  rZelto.StopBulktransfer();
  rProgress.Finish();
  if (!aNoRoom.empty()) rMessages.Error(NoRoomMessage(rTexts, aNoRoom, intTried));
  if (!aUnchanged.empty()) rMessages.Information(UnchangedMessage(rTexts, aUnchanged));
  return rRun;
}
