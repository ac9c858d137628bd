/*
 * Keeps the file lists of the card's DFS and tape objects in memory and searches them by wildcard.
 * Refresh compares the card's catalogue with FaObjects, drops objects that are gone and reads the
 * new or changed ones. Find walks the same catalogue and looks each object up by card address,
 * without reading from the card. It therefore sees just what Refresh has learned, and passes over
 * an object that is missing from FaObjects.
 */
#include "core/files/FileIndex.h"

#include <algorithm>
#include <cstring>

#include "core/card/ZeltoObjects.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/TapeFiles.h"
#include "core/view/CatalogueText.h"

namespace zelto {
namespace {

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }


bool IsIndexed(const TRZelto_CatalogueEntry& r) { return IsDFSImage(r) || IsTapeImage(r); }

// Progress steps: one for every this many objects read.
constexpr std::size_t kProgressEvery = 256;

}  // namespace

bool WildcardMatch(const std::string& strPattern, const std::string& strText) {
  // Iterative matching with one point to go back to after the last "*".
  std::size_t p = 0, t = 0, intStar = std::string::npos, intResume = 0;
  while (t < strText.size()) {
    if (p < strPattern.size() && (strPattern[p] == '#' || Folded(strPattern[p]) == Folded(strText[t]))) {
      ++p;
      ++t;
    } else if (p < strPattern.size() && strPattern[p] == '*') {
      intStar = p++;
      intResume = t;
    } else if (intStar != std::string::npos) {
      // The last "*" takes one more character and matching starts again behind it: for "A*B" and
      // "ACAB" the star takes "C", then "CA", and B meets the final B.
      p = intStar + 1;
      t = ++intResume;
    } else {
      return false;
    }
  }
  while (p < strPattern.size() && strPattern[p] == '*') ++p;
  // The text is used up, so a pattern character still left means no match: "AB" does not match
  // "A".
  return p == strPattern.size();
}

bool TFileIndex::Refresh(TZelto& rZelto, TProgress& rProgress) {
  std::vector<const TRZelto_CatalogueEntry*> aToRead;
  std::unordered_map<std::uint32_t, bool> aLive;
  for (const PRZelto_CatalogueEntry p : rZelto.aCatalogue()) {
    if (!IsIndexed(*p)) continue;
    // Collects the addresses of the indexed kinds now on the card; the erase loop below drops
    // every other known object.
    aLive[p->intMMCAddress] = true;
    const auto it = FaObjects.find(p->intMMCAddress);
    if (it == FaObjects.end() || it->second.intSize != p->intSizeInBytes || it->second.intSubtype != p->intObjectSubtype)
      aToRead.push_back(p);
  }
  for (auto it = FaObjects.begin(); it != FaObjects.end();)
    it = aLive.count(it->first) ? std::next(it) : FaObjects.erase(it);
  // In card order, so the reads pass over the card once.
  std::sort(aToRead.begin(), aToRead.end(),
            [](const TRZelto_CatalogueEntry* a, const TRZelto_CatalogueEntry* b) { return a->intMMCAddress < b->intMMCAddress; });
  for (std::size_t i = 0; i < aToRead.size(); ++i) {
    // Runs at i = 0, 256, 512 and so on. A true result is Cancel, and objects stored before it
    // stay in FaObjects.
    if (i % kProgressEvery == 0 && rProgress.UpdateProgress(ProgressPercentOf(static_cast<std::int64_t>(i), static_cast<std::int64_t>(aToRead.size())), {}))
      return false;
    const TRZelto_CatalogueEntry& rEntry = *aToRead[i];
    const std::uint32_t intReadable = rZelto.intReadableBytes(rEntry);
    TRKnown rKnown{rEntry.intSizeInBytes, rEntry.intObjectSubtype, {}};
    bool lRead = true;
    if (IsTapeImage(rEntry)) {
      std::vector<std::uint8_t> aTape(intReadable);
      // An empty tape counts as read, since there is nothing to ask the card for.
      lRead = aTape.empty() || rZelto.ReadMMC(aTape.data(), rEntry.intMMCAddress, intReadable);
      TRSideFiles rFiles;
      if (lRead)
        for (const TRTapeFile& r : ReadTapeFiles(aTape))
          rFiles.aFiles.push_back({r.strName, r.lLocked, r.intLoad, r.intExec, static_cast<std::uint32_t>(r.aData.size()), -1});
      rKnown.aSides.push_back(std::move(rFiles));
    } else {
      TAcornDFSDiscObject objDisc;
      objDisc.AddObjectSides(rEntry.intSizeInBytes, [&](std::uint32_t intOffset, std::uint8_t* pBuffer) {
        // After one failed read the other sides are not tried, because the object will not be
        // stored. A side that starts beyond the readable bytes is skipped without counting as a
        // failure.
        if (!lRead || intOffset >= intReadable) return;
        const std::uint32_t intCount = std::min<std::uint32_t>(TAcornDFSDiscObject::kCatalogueBytes, intReadable - intOffset);
        lRead = rZelto.ReadMMC(pBuffer, std::int64_t{rEntry.intMMCAddress} + intOffset, intCount);
      });
      for (std::size_t s = 0; s < objDisc.aDiscSides().size(); ++s) {
        TRSideFiles rFiles{DFSSideLabel(s), {}};
        for (const TAcornDFSCatEntry& r : objDisc.aDiscSides()[s].aCatalogue) {
          // Names are held without padding, so a pattern need not allow for spaces at the end.
          std::string strName = r.strFilename;
          while (!strName.empty() && strName.back() == ' ') strName.pop_back();
          rFiles.aFiles.push_back({std::string(1, r.strDirname) + "." + strName, r.lLocked, r.intAddressLoad,
                                   r.intAddressExec, r.intFilelength, r.intDiscSector});
        }
        rKnown.aSides.push_back(std::move(rFiles));
      }
    }
    // Stored only after a complete read, so an object that failed is still due at the next
    // Refresh.
    if (lRead) FaObjects[rEntry.intMMCAddress] = std::move(rKnown);
  }
  return true;
}

std::vector<TRFoundFile> TFileIndex::Find(const TZelto& rZelto, const std::string& strPattern) const {
  std::vector<TRFoundFile> aFound;
  const bool lWithDirectory = strPattern.find('.') != std::string::npos;
  for (const PRZelto_CatalogueEntry p : rZelto.aCatalogue()) {
    if (!IsIndexed(*p)) continue;
    const auto it = FaObjects.find(p->intMMCAddress);
    if (it == FaObjects.end()) continue;
    const bool lTape = IsTapeImage(*p);
    for (const TRSideFiles& rSide : it->second.aSides)
      for (const TRObjectFile& rFile : rSide.aFiles) {
        // Disc names are held as "D.NAME", so dropping two characters leaves the bare name:
        // "$.ALPHA" is tested as "ALPHA" unless the pattern has a ".".
        const std::string strName = lTape || lWithDirectory || rFile.strName.size() < 2 ? rFile.strName : rFile.strName.substr(2);
        if (WildcardMatch(strPattern, strName)) aFound.push_back({p, rSide.strSide, rFile});
      }
  }
  return aFound;
}

}  // namespace zelto
