#pragma once
// The benchmarks' full card: a 4 GiB card image (sparse on disk) whose catalogue
// lists intCount one-sector tools scattered over the card, as years of use leave
// them, with the catalogue written directly (the objects' own bytes do not matter).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/CardFixture.h"

namespace zelto::bench {

constexpr std::uint64_t kCardSize = 4ull * 1024 * 1024 * 1024;
constexpr std::uint32_t kSpacing = 65000;  // bytes between objects

// Writes the card image to strPath; false when it could not be written.
inline bool WriteBenchCard(const std::string& strPath, int intCount) {
  std::vector<std::uint8_t> aHead(512 + 64 * static_cast<std::size_t>(intCount));
  TRZelto_GlobalHeader h{};
  std::memcpy(h.strSignature, "ZeltoCat", 8);
  h.intCatalogueEntries = static_cast<std::uint32_t>(intCount);
  // Names in catalogue order, addresses scattered over the card.
  std::uint64_t intAt = 0xFFFFFFFFull - 8192 - 511;
  std::vector<TRZelto_CatalogueEntry> aEntries;
  for (int k = 0; k < intCount; ++k) {
    intAt -= kSpacing;
    auto e = MakeEntry(2, 0, "tool" + std::to_string(100000 + (k * 7919) % 100000), 512);
    e.intMMCAddress = static_cast<std::uint32_t>(intAt / 512 * 512);
    aEntries.push_back(e);
  }
  std::sort(aEntries.begin(), aEntries.end(),
            [](const auto& a, const auto& b) { return CompareCatalogueOrder(a, b) < 0; });
  std::memcpy(aHead.data() + 512, aEntries.data(), 64 * aEntries.size());
  h.intFreePointer = static_cast<std::uint32_t>(intAt / 512 * 512 - 512);
  std::memcpy(aHead.data(), &h, sizeof h);
  std::FILE* f = std::fopen(strPath.c_str(), "wb");
  if (!f) return false;
  const bool lWritten = std::fwrite(aHead.data(), 1, aHead.size(), f) == aHead.size();
  if (std::fclose(f) != 0 || !lWritten) return false;
  std::error_code ec;
  std::filesystem::resize_file(strPath, kCardSize, ec);
  return !ec;
}

// The card image with intCount entries in the temporary folder, made on first use.
inline std::string CardImageWith(int intCount) {
  const std::string strPath =
      (std::filesystem::temp_directory_path() / ("zelto-bench-" + std::to_string(intCount) + ".img")).string();
  if (!std::filesystem::exists(strPath)) WriteBenchCard(strPath, intCount);
  return strPath;
}

}  // namespace zelto::bench
