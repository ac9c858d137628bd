/*
 * Keeps a card in memory together with the settings, message recorder and store that work on it,
 * so a test can drop the store and open another on the same bytes. Open builds a store from these
 * members, and Formatted formats the one it opens; pZelto is null until one of them has run.
 */
#pragma once
// A store on a memory card with default settings, for card-store tests.

#include <memory>

#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "fakes/FakeMessages.h"
#include "fakes/MemoryBlockDevice.h"

struct TCardFixture {
  explicit TCardFixture(std::size_t intCardSize = 4 * 1024 * 1024, std::uint32_t intCache = 262144)
      : pCard(std::make_shared<TMemoryCard>(intCardSize)), intCacheSize(intCache) {
    rSettings.lPropertyReuseDeletedSpace = true;
    rSettings.lPropertyUseDeletedObjects = true;
  }

  // A fresh store on the card, as a reload does.
  TZelto& Open(TCardAccess access = TCardAccess::Write) {
    // Destroys the old store before the new one is built, so the two do not overlap on the card;
    // references returned earlier dangle from here on.
    pZelto.reset();
    pZelto = std::make_unique<TZelto>(rSettings, rMessages, MemoryDeviceFactory(pCard));
    pZelto->Initialize(intCacheSize, "memcard", access);
    return *pZelto;
  }
  TZelto& Formatted() {
    TZelto& z = Open();
    z.FormatMMC();
    return z;
  }

  std::shared_ptr<TMemoryCard> pCard;
  std::uint32_t intCacheSize;
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  // Declared last, so it is destroyed first, while the settings and messages given to it still
  // exist.
  std::unique_ptr<TZelto> pZelto;
};

inline TRZelto_CatalogueEntry MakeEntry(std::uint8_t intMain, std::uint8_t intSub, const std::string& strName,
                                        std::uint32_t intSize) {
  TRZelto_CatalogueEntry r{};
  r.intObjectMaintype = intMain;
  r.intObjectSubtype = intSub;
  r.intSizeInBytes = intSize;
  zelto::SetEntryName(r, strName);
  return r;
}
