/*
 * Lays out parsed disc sides and tapes as fixed-column text, one string per line. Names are padded
 * and numbers go through HexText with a set digit count, so rows line up with the dashed heading
 * strings typed out here. Changing the width of a field therefore means changing its heading too.
 */
#include "core/view/CatalogueText.h"

#include "core/view/HexViewText.h"

namespace zelto {
namespace {

// Left-aligned in intWidth characters, never cut.
std::string PaddedRight(const std::string& str, std::size_t intWidth) {
  // A longer name comes back whole and pushes the rest of its row to the right. The test also
  // keeps the unsigned subtraction from wrapping.
  return str.size() >= intWidth ? str : str + std::string(intWidth - str.size(), ' ');
}

}  // namespace

std::string DFSBootWord(std::uint8_t intBootOption) {
  switch (intBootOption) {
    case 0:
      return "none";
    case 1:
      return "load";
    case 2:
      return "run";
    case 3:
      return "exec";
    // Values above 3 give an empty word, so the listing then reads "boot=)".
    default:
      return "";
  }
}

std::string DFSSideLabel(std::size_t intSideIndex) {
  switch (intSideIndex) {
    case 0:
      return "0";
    case 1:
      return "2";
    case 2:
      return "1";
    case 3:
      return "3";
    default:
      return std::to_string(intSideIndex) + "?";
  }
}

std::string DFSSideCaption(std::size_t intSideIndex, const TDFSDiscSide& rSide) {
  return ":" + DFSSideLabel(intSideIndex) + "." + rSide.strDiscTitle;
}

std::vector<std::string> ShowDFSSideCatalogue(const TDFSDiscSide& rSide) {
  std::vector<std::string> aLines;
  aLines.push_back("Discname: " + rSide.strDiscTitle + " (cycle=" + HexText(rSide.intDiscCycle, 2) +
                   ", boot=" + DFSBootWord(rSide.intDiscBootOption) + ")");
  aLines.push_back("Sectors: " + HexText(rSide.intDiscTotalsectorsInUse, 3) + "/" +
                   HexText(rSide.intDiscTotalsectors, 3));
  aLines.push_back("Catalogue entries: " + std::to_string(rSide.aCatalogue.size()) + "/" +
                   (rSide.lIsWatfordDFSCatalogue ? "62" : "31"));
  aLines.emplace_back();
  // An empty side still gets its title, sector and entry lines, but no column heading.
  if (rSide.aCatalogue.empty()) {
    aLines.emplace_back("This disc contains no files.");
    return aLines;
  }
  aLines.emplace_back("--file----L--load-----lth---exec--sect-");
  for (const TAcornDFSCatEntry& r : rSide.aCatalogue) {
    // Directory, dot and eight name characters fill columns 0 to 9, which puts the lock flag in
    // column 10, under the L of the heading.
    aLines.push_back(std::string(1, r.strDirname) + "." + PaddedRight(r.strFilename, 8) + (r.lLocked ? "L" : " ") +
                     " " + HexText(r.intAddressLoad, 6) + " + " + HexText(r.intFilelength, 5) + " " +
                     HexText(r.intAddressExec, 6) + " " + HexText(r.intDiscSector, 4));
  }
  return aLines;
}

std::vector<std::string> ShowTapeCatalogue(const TUEF& objTape) {
  // Unlike an empty disc side, an empty tape yields this one line with no entry count.
  if (objTape.intNofFiles() == 0) return {"This tape contains no files."};
  std::vector<std::string> aLines;
  aLines.push_back("Catalogue entries: " + std::to_string(objTape.aCatalogue().size()));
  aLines.emplace_back();
  aLines.emplace_back("--file-----L---load------lth----exec--");
  for (const TTapeCatEntry& r : objTape.aCatalogue()) {
    // The name takes ten columns, and the space before the flag puts L in column 11.
    aLines.push_back(PaddedRight(r.strFilename, 10) + (r.bolLocked ? " L" : "  ") + " " + HexText(r.intAddressLoad, 8) +
                     " + " + HexText(r.intFilelength, 5) + " " + HexText(r.intAddressExec, 8));
  }
  return aLines;
}

}  // namespace zelto
