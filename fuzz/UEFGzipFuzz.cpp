// The gzip path of tape images: unpacking arbitrary bytes under a size cap, then reading
// what came out as a tape.

#include <string>
#include <vector>

#include "TapeCheck.h"
#include "core/formats/GzipInflate.h"

namespace {
// Small enough to keep each run quick; the cap works the same at any size.
constexpr std::size_t kFuzzCap = 1024 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t intSize) {
  std::vector<std::uint8_t> aBytes(pData, pData + intSize);
  std::string strError;
  if (!zelto::UnpackIfGzip(aBytes, strError, kFuzzCap)) {
    FUZZ_CHECK(!strError.empty());
    FUZZ_CHECK(aBytes.size() == intSize);
    return 0;
  }
  FUZZ_CHECK(aBytes.size() <= (zelto::IsGzipStream(pData, intSize) ? kFuzzCap : intSize));
  CheckTape(aBytes.data(), aBytes.size());
  return 0;
}
