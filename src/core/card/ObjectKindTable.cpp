/*
 * Holds the rows that describe the object kinds and answers two questions from them: which row
 * fits a main type and subtype, and what a save dialog offers for that row. The lookup takes the
 * first match from the top, so the order of the rows matters. The save choice then uses the row's
 * numbers as a count of, and as positions in, kSaveFileTypes.
 */
#include "core/card/ObjectKindTable.h"

namespace zelto {

namespace {

// The type word stays empty, so "fs" belongs to the general filing-system row alone. A ROM is
// proposed as a plain object whether or not its bytes are a UEF file.
constexpr TRObjectKind Rom(int intCode, std::string_view strText, std::string_view strFamily) {
  return {kTypeFilingSystem, intCode, strText, "Filingsystem", strFamily, "", 1, kSaveAsObject, kSaveAsObject};
}

// Main types 4 and above: kept and shown in no group, with no kind text of their own.
constexpr TRObjectKind kUnrecognisedKind{0xFF, kAnySubtype, "", "", "", "", 1, kSaveAsObject, kSaveAsObject};

}  // namespace

// A kAnySubtype row ends the search for its main type, so a row placed below it would never be
// found. Filing-system subtype 82 meets its own row, while subtype 50 passes all the ROM rows and
// ends at the plain "Filingsystem" one. The header's declaration repeats the array size, so a new
// row changes both.
const std::array<TRObjectKind, 29> kObjectKinds{{
    {kTypeDeleted, kAnySubtype, "Deleted object", "Deleted object", "", "deleted", 1, kSaveAsObject, kSaveAsObject},
    Rom(1, "Filingsystem (BBC B Acorn DNFS 1.20 Patched)", "DNFS"),
    Rom(2, "Filingsystem (BBC B Acorn DFS 2.26 Patched)", "DFS"),
    Rom(3, "Filingsystem (BBC B Acorn ADFS 1.30 Patched)", "ADFS"),
    Rom(4, "Filingsystem (Master Acorn DFS 2.24 Patched)", "DFS"),
    Rom(5, "Filingsystem (Master Acorn ADFS 1.50 Patched)", "ADFS"),
    Rom(6, "Filingsystem (Master Acorn DFS 2.45 Patched)", "DFS"),
    Rom(7, "Filingsystem (Master Acorn ADFS 2.03 Patched)", "ADFS"),
    Rom(8, "Filingsystem (BBC B Watford DFS 1.44 Patched)", "DFS"),
    Rom(9, "Filingsystem (BBC B ACP DFS 1.00 Patched)", "DFS"),
    Rom(10, "Filingsystem (Electron ACP DFS 2.20 Patched)", "DFS"),
    Rom(11, "Filingsystem (Electron Acorn ADFS 1.00 Patched)", "ADFS"),
    Rom(81, "Filingsystem (BBC B Acorn DNFS 1.20 Original)", "DNFS"),
    Rom(82, "Filingsystem (BBC B Acorn DFS 2.26 Original)", "DFS"),
    Rom(83, "Filingsystem (BBC B Acorn ADFS 1.30 Original)", "ADFS"),
    Rom(84, "Filingsystem (Master Acorn DFS 2.24 Original)", "DFS"),
    Rom(85, "Filingsystem (Master Acorn ADFS 1.50 Original)", "ADFS"),
    Rom(86, "Filingsystem (Master Acorn DFS 2.45 Original)", "DFS"),
    Rom(87, "Filingsystem (Master Acorn ADFS 2.03 Original)", "ADFS"),
    Rom(88, "Filingsystem (BBC B Watford DFS 1.44 Original)", "DFS"),
    Rom(89, "Filingsystem (BBC B ACP DFS 1.00 Original)", "DFS"),
    Rom(90, "Filingsystem (Electron ACP DFS 2.20 Original)", "DFS"),
    Rom(91, "Filingsystem (Electron Acorn ADFS 1.00 Original)", "ADFS"),
    {kTypeFilingSystem, kAnySubtype, "Filingsystem", "Filingsystem", "", "fs", 1, kSaveAsObject, kSaveAsObject},
    {kTypeTool, kAnySubtype, "Tool", "Tool", "", "tool", 1, kSaveAsObject, kSaveAsObject},
    {kTypeImage, kImageDFS, "Discimage (DFS)", "Discimage", "", "dfs", 4, kSaveAsDFS, kSaveAsDFS},
    {kTypeImage, kImageADFS, "Discimage (ADFS)", "Discimage", "", "adfs", 4, kSaveAsADFS, kSaveAsADFS},
    // Tapes lie on the card as plain tape blocks, which are no .uef file; only a UEF
    // container is offered as one.
    {kTypeImage, kImageTape, "Discimage (TAPE)", "Discimage", "", "tape", 4, kSaveAsObject, kSaveAsTape},
    {kTypeImage, kAnySubtype, "Discimage", "Discimage", "", "", 4, kSaveAsObject, kSaveAsTape},
}};

const TRObjectKind& FindObjectKind(std::uint8_t intMaintype, std::uint8_t intSubtype) {
  for (const TRObjectKind& r : kObjectKinds)
    if (r.intMaintype == intMaintype && (r.intSubtype == kAnySubtype || r.intSubtype == intSubtype)) return r;
  // Static like the table itself, so the caller may keep the reference either way.
  return kUnrecognisedKind;
}

// For a DFS disc image all 4 file types go into the filter, index 3 is proposed and the extension
// is "ssd". A tool offers 1 type, so its filter is "Objects (*.bin)|*.BIN|All files (*.*)|*.*".
TRSaveChoice SaveChoice(const TRObjectKind& rKind, bool lObjectIsUEF) {
  TRSaveChoice r;
  for (int i = 0; i < rKind.intSaveFileTypes; ++i) {
    const TRSaveFileType& rType = kSaveFileTypes[static_cast<std::size_t>(i)];
    // Only the gaps between pairs need a bar here, as kAllFilesFilter brings its own.
    if (i > 0) r.strFilter += '|';
    r.strFilter.append(rType.strLabel).append("|").append(rType.strPattern);
  }
  r.strFilter += kAllFilesFilter;
  r.intFilterIndex = lObjectIsUEF ? rKind.intSaveAsUEF : rKind.intSaveAs;
  // The filter index counts from 1 and the array from 0, so a row's save numbers must lie between
  // 1 and 4.
  r.strExtension = kSaveFileTypes[static_cast<std::size_t>(r.intFilterIndex - 1)].strExtension;
  return r;
}

}  // namespace zelto
