#include "core/common/LargeBlock.h"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace zelto {

void TLargeBlockFree::operator()(std::uint8_t* p) const { std::free(p); }

TLargeBlock NewLargeBlock(std::size_t intBytes) {
  void* p = nullptr;
#ifdef __linux__
  constexpr std::size_t kHugePage = 2u << 20;
  // Smaller blocks fault little, and a huge page would mostly go unused.
  if (intBytes >= kHugePage / 2) {
    const std::size_t intRounded = (intBytes + kHugePage - 1) / kHugePage * kHugePage;
    p = std::aligned_alloc(kHugePage, intRounded);
    // Only advice: without huge pages the block works all the same.
    if (p) ::madvise(p, intRounded, MADV_HUGEPAGE);
  }
#endif
  if (!p) p = std::malloc(intBytes == 0 ? 1 : intBytes);
  if (!p) throw std::bad_alloc();
  return TLargeBlock(static_cast<std::uint8_t*>(p));
}

}  // namespace zelto
