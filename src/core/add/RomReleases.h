#pragma once
// The filing-system ROM releases the add dialog offers, by machine, with the subtype
// of the patched and of the unpatched image.

#include <array>
#include <cstdint>

namespace zelto {

struct TRRomRelease {
  const char* strMachine;  // the column: "BBC B", "BBC Master" or "Electron"
  const char* strCaption;
  std::uint8_t intPatched;
  std::uint8_t intUnpatched;
};

inline constexpr std::array<TRRomRelease, 11> kaRomReleases{{
    {"BBC B", "Acorn DNFS 1.20", 1, 81},
    {"BBC B", "Acorn DFS 2.26", 2, 82},
    {"BBC B", "Acorn ADFS 1.30", 3, 83},
    {"BBC B", "Watford DFS 1.44", 8, 88},
    {"BBC B", "ACP DFS 1.00", 9, 89},
    {"BBC Master", "Acorn DFS 2.24", 4, 84},
    {"BBC Master", "Acorn ADFS 1.50", 5, 85},
    {"BBC Master", "Acorn DFS 2.45", 6, 86},
    {"BBC Master", "Acorn ADFS 2.03", 7, 87},
    {"Electron", "ACP DFS 2.20", 10, 90},
    {"Electron", "Acorn ADFS 1.00", 11, 91},
}};

}  // namespace zelto
