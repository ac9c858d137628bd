#include "core/formats/GzipInflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace zelto {
namespace {

constexpr int kGzipOnlyWindowBits = 16 + MAX_WBITS;

std::string SizeText(std::size_t intBytes) {
  constexpr std::size_t kMiB = 1024u * 1024u;
  if (intBytes % kMiB == 0) return std::to_string(intBytes / kMiB) + " MiB";
  return std::to_string(intBytes) + " bytes";
}

// Owns one zlib inflate stream.
class TInflater {
 public:
  TInflater() { FlReady = inflateInit2(&FrStream, kGzipOnlyWindowBits) == Z_OK; }
  ~TInflater() {
    if (FlReady) inflateEnd(&FrStream);
  }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  bool lReady() const { return FlReady; }
  z_stream& rStream() { return FrStream; }

 private:
  z_stream FrStream{};
  bool FlReady = false;
};

}  // namespace

bool IsGzipStream(const std::uint8_t* pBuffer, std::size_t intSize) {
  return pBuffer != nullptr && intSize >= 2 && pBuffer[0] == 0x1F && pBuffer[1] == 0x8B;
}

bool InflateGzip(const std::uint8_t* pBuffer, std::size_t intSize, std::size_t intMaxSize,
                 std::vector<std::uint8_t>& aOut, std::string& strError) {
  aOut.clear();
  auto Fail = [&aOut, &strError](std::string strWhy) {
    aOut.clear();
    aOut.shrink_to_fit();
    strError = std::move(strWhy);
    return false;
  };
  if (!IsGzipStream(pBuffer, intSize)) return Fail("The data is not gzip-compressed.");
  TInflater objInflater;
  if (!objInflater.lReady()) return Fail("The gzip decompressor could not be started.");
  z_stream& rStream = objInflater.rStream();

  std::size_t intConsumed = 0;
  std::array<std::uint8_t, 64 * 1024> aChunk{};
  for (;;) {
    if (rStream.avail_in == 0 && intConsumed < intSize) {
      const std::size_t intFeed = std::min<std::size_t>(intSize - intConsumed, std::numeric_limits<uInt>::max());
      rStream.next_in = const_cast<Bytef*>(pBuffer + intConsumed);  // zlib never writes through next_in
      rStream.avail_in = static_cast<uInt>(intFeed);
      intConsumed += intFeed;
    }
    rStream.next_out = aChunk.data();
    rStream.avail_out = static_cast<uInt>(aChunk.size());
    const int intResult = inflate(&rStream, Z_NO_FLUSH);
    const std::size_t intProduced = aChunk.size() - rStream.avail_out;
    if (aOut.size() + intProduced > intMaxSize) {
      return Fail("The gzip-compressed data unpacks to more than " + SizeText(intMaxSize) +
                  ", more than a tape image holds.");
    }
    aOut.insert(aOut.end(), aChunk.begin(), aChunk.begin() + static_cast<std::ptrdiff_t>(intProduced));

    if (intResult == Z_STREAM_END) {
      // Another member may follow; anything else behind the stream is ignored.
      const std::size_t intRemaining = rStream.avail_in + (intSize - intConsumed);
      const std::uint8_t* pNext = pBuffer + (intSize - intRemaining);
      if (!IsGzipStream(pNext, intRemaining)) return true;
      if (inflateReset(&rStream) != Z_OK) return Fail("The gzip decompressor could not be restarted.");
      continue;
    }
    if (intResult == Z_BUF_ERROR && rStream.avail_in == 0 && intConsumed == intSize) {
      return Fail("The gzip-compressed data is incomplete.");
    }
    if (intResult != Z_OK && intResult != Z_BUF_ERROR) {
      return Fail(std::string("The gzip-compressed data is damaged (") + (rStream.msg ? rStream.msg : "unknown fault") +
                  ").");
    }
  }
}

bool UnpackIfGzip(std::vector<std::uint8_t>& aBytes, std::string& strError, std::size_t intMaxSize) {
  if (!IsGzipStream(aBytes)) return true;
  std::vector<std::uint8_t> aInflated;
  if (!InflateGzip(aBytes.data(), aBytes.size(), intMaxSize, aInflated, strError)) return false;
  aBytes = std::move(aInflated);
  return true;
}

}  // namespace zelto
