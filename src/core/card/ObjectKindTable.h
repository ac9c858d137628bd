#pragma once
// The one table of object kinds. Each row is a main type and subtype with everything
// that names the kind or picks a file type for it: the details pane's text, the save
// dialog's kind word, filter and extension, the ROM family of a filing system and the
// word that zelto's --type takes. A new kind is one more row here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/card/ZeltoRecords.h"

namespace zelto {

// The file types that a saved object is offered as: the save dialog's filter pairs,
// in filter order, so that a type's position counted from 1 is its filter index.
struct TRSaveFileType {
  std::string_view strLabel;      // "DFS singlesided (*.ssd)"
  std::string_view strPattern;    // "*.SSD"
  std::string_view strExtension;  // "ssd", given to a saved file that does not end in it
};

inline constexpr std::array<TRSaveFileType, 4> kSaveFileTypes{{
    {"Objects (*.bin)", "*.BIN", "bin"},
    {"ADFS (*.adfs)", "*.ADFS", "adfs"},
    {"DFS singlesided (*.ssd)", "*.SSD", "ssd"},
    {"Tape (*.uef)", "*.UEF", "uef"},
}};
inline constexpr int kSaveAsObject = 1;
inline constexpr int kSaveAsADFS = 2;
inline constexpr int kSaveAsDFS = 3;
inline constexpr int kSaveAsTape = 4;
// Appended to every save filter.
inline constexpr std::string_view kAllFilesFilter = "|All files (*.*)|*.*";

// A row's subtype that stands for every subtype no other row of its main type lists.
inline constexpr int kAnySubtype = -1;
// A filing-system ROM's original image has its patched code + 80.
inline constexpr int kOriginalRomOffset = 80;

struct TRObjectKind {
  std::uint8_t intMaintype;
  int intSubtype;                 // or kAnySubtype
  std::string_view strText;       // lblObjectType: "Filingsystem (BBC B Acorn DFS 2.26 Patched)"
  std::string_view strKindWord;   // the save dialog's title: "Save Filingsystem NAME as..."
  std::string_view strRomFamily;  // "DNFS", "DFS" or "ADFS" for an assigned ROM code, else empty
  std::string_view strTypeWord;   // zelto's --type for the kind ("dfs"); empty: none of its own
  int intSaveFileTypes;           // how many of kSaveFileTypes the save filter offers
  int intSaveAs;                  // the file type proposed, counted from 1 (the filter index)
  int intSaveAsUEF;               // the file type proposed when the object's bytes are a UEF file
};

// Every kind, one row each; rows of kAnySubtype follow the rows of their main type.
extern const std::array<TRObjectKind, 29> kObjectKinds;

// The row of a main type and subtype; a main type of no row gives a row of empty texts.
const TRObjectKind& FindObjectKind(std::uint8_t intMaintype, std::uint8_t intSubtype);
inline const TRObjectKind& FindObjectKind(const TRZelto_CatalogueEntry& rEntry) {
  return FindObjectKind(rEntry.intObjectMaintype, rEntry.intObjectSubtype);
}

// The kind label of the details pane: "Filingsystem (BBC B Acorn DFS 2.26 Patched)",
// "Discimage (TAPE)", "Tool"; empty for main types 4 and above.
inline std::string ObjectKindText(const TRZelto_CatalogueEntry& rEntry) {
  return std::string(FindObjectKind(rEntry).strText);
}

// What the save dialog offers for an object: its filter (with "All files" last), the
// file type chosen at first and that type's extension.
struct TRSaveChoice {
  std::string strFilter;
  int intFilterIndex = kSaveAsObject;
  std::string strExtension;
};
TRSaveChoice SaveChoice(const TRObjectKind& rKind, bool lObjectIsUEF);

// Whether a kind's proposed file type depends on the object's bytes being a UEF file,
// which takes a card read to learn.
inline bool SaveAsDependsOnUEF(const TRObjectKind& rKind) { return rKind.intSaveAs != rKind.intSaveAsUEF; }

}  // namespace zelto
