#pragma once
// The kind label of the details pane (lblObjectType): what kind of object an
// entry describes, with the ROM or image format where the kind has one.

#include <cstdint>
#include <string>

#include "core/card/ZeltoRecords.h"

namespace zelto {

std::string ObjectKindText(std::uint8_t intObjectMaintype, std::uint8_t intObjectSubtype);
inline std::string ObjectKindText(const TRZelto_CatalogueEntry& rEntry) {
  return ObjectKindText(rEntry.intObjectMaintype, rEntry.intObjectSubtype);
}

}  // namespace zelto
