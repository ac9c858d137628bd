#pragma once
// A block of bytes for a whole catalogue area (up to 4 MiB), read at every card
// load. Where the system offers huge pages it asks for them: the first touch of
// each 4 KiB page costs a page fault, and for a full card's catalogue those faults
// cost more than reading it.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zelto {

struct TLargeBlockFree {
  void operator()(std::uint8_t* p) const;
};
using TLargeBlock = std::unique_ptr<std::uint8_t[], TLargeBlockFree>;

// An uninitialised block of intBytes; throws std::bad_alloc as new[] does.
TLargeBlock NewLargeBlock(std::size_t intBytes);

}  // namespace zelto
