#pragma once
// The catalogue texts of the details pane: the tab caption and listing of a DFS side
// and the listing of a tape. Texts are 8-bit (Latin-1) characters, byte for byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/formats/AcornDFS.h"
#include "core/formats/UEF.h"

namespace zelto {

// The DFS drive number of the i-th side of a disc object, counted from 0: "0", "2",
// "1", "3", then the number followed by "?".
std::string DFSSideLabel(std::size_t intSideIndex);
// The word of a boot option as the listing shows it: "none", "load", "run", "exec".
std::string DFSBootWord(std::uint8_t intBootOption);
// The tab caption of a side: ":" + side label + "." + title.
std::string DFSSideCaption(std::size_t intSideIndex, const TDFSDiscSide& rSide);

// The listing of one side: title, cycle and boot option, sectors, entries, then the files.
std::vector<std::string> ShowDFSSideCatalogue(const TDFSDiscSide& rSide);

// The listing of a tape's files.
std::vector<std::string> ShowTapeCatalogue(const TUEF& objTape);
// A tape's files are listed from the whole tape: the UEF reader needs all of it.
inline constexpr std::uint32_t kTapeCatalogueBytes = UINT32_MAX;

}  // namespace zelto
