#pragma once
// One memory card for every input of a fuzz target, fresh but for the pages its
// bytes occupy: new pages for each input would cost more than the whole run.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fakes/MemoryBlockDevice.h"

inline std::shared_ptr<TMemoryCard> ReusedCard(const std::vector<std::uint8_t>& aBytes) {
  static const auto pCard = std::make_shared<TMemoryCard>(0);
  std::vector<std::uint8_t> aVisible = std::move(pCard->aVisible);
  std::vector<std::uint8_t> aDurable = std::move(pCard->aDurable);
  *pCard = TMemoryCard(0);
  aVisible.assign(aBytes.begin(), aBytes.end());
  aDurable.assign(aBytes.begin(), aBytes.end());
  pCard->aVisible = std::move(aVisible);
  pCard->aDurable = std::move(aDurable);
  return pCard;
}
