#pragma once
// Reads raw card bytes on its own (it shares nothing with the store but the record
// sizes) and lists what a card must keep: objects that never overlap, a catalogue
// that ends at or below the lowest header block and is in order, the right free
// pointer, intact header blocks, and, given the bytes each object should hold, those
// bytes. Used by the store's property, crash and fuzz tests.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cardcheck {

inline constexpr std::int64_t kHeader = 512;   // card header
inline constexpr std::int64_t kEntry = 64;     // one catalogue entry
inline constexpr std::int64_t kBlock = 512;    // object header block below the data
inline constexpr std::int64_t kSafety = 8192;  // never used below the usable size
inline constexpr std::int64_t kMaxUsable = 4294967295LL;
inline constexpr std::uint32_t kMaxEntries = 65535;

struct TCardEntry {
  std::uint8_t intMain = 0;
  std::uint8_t intSub = 0;
  std::uint32_t intAddress = 0;  // first data byte
  std::uint32_t intSize = 0;
  std::string strName;
  std::array<std::uint8_t, 64> aRaw{};
  // The stretch the object occupies: header block to data end.
  std::int64_t From() const { return std::int64_t{intAddress} - kBlock; }
  std::int64_t To() const { return std::int64_t{intAddress} + intSize; }
};

struct TCardListing {
  bool lSigned = false;
  std::uint32_t intCount = 0;
  std::uint32_t intFreePointer = 0;
  std::vector<TCardEntry> aEntries;  // card order
  std::string strUnreadable;         // why there is no catalogue to list (empty when listed)
  bool lListed() const { return strUnreadable.empty(); }
};

inline std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The usable size of a card of intBytes bytes in 512-byte sectors.
inline std::int64_t UsableSize(std::size_t intBytes) {
  return std::min<std::int64_t>(static_cast<std::int64_t>(intBytes), kMaxUsable) / 512 * 512;
}

inline TCardListing ListCard(const std::vector<std::uint8_t>& aCard) {
  TCardListing r;
  if (aCard.size() < static_cast<std::size_t>(kHeader)) {
    r.strUnreadable = "the card is smaller than its header";
    return r;
  }
  // The signature's letters are read without regard to case, as names are compared.
  r.lSigned = std::equal(aCard.begin(), aCard.begin() + 8, "ZELTOCAT",
                         [](std::uint8_t b, char c) { return (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b) == c; });
  r.intCount = U32(aCard.data() + 16);
  r.intFreePointer = U32(aCard.data() + 20);
  if (!r.lSigned) {
    r.strUnreadable = "no ZeltoCat signature";
    return r;
  }
  const std::int64_t intEnd = kHeader + kEntry * std::int64_t{r.intCount};
  if (r.intCount > kMaxEntries || intEnd > UsableSize(aCard.size()) - kSafety) {
    r.strUnreadable = "the header announces " + std::to_string(r.intCount) + " entries, more than the card holds";
    return r;
  }
  r.aEntries.resize(r.intCount);
  for (std::uint32_t k = 0; k < r.intCount; ++k) {
    const std::uint8_t* p = aCard.data() + kHeader + kEntry * k;
    TCardEntry& e = r.aEntries[k];
    std::memcpy(e.aRaw.data(), p, 64);
    e.intMain = p[0];
    e.intSub = p[1];
    e.intAddress = U32(p + 4);
    e.intSize = U32(p + 8);
    const auto* pName = reinterpret_cast<const char*>(p + 16);
    e.strName.assign(pName, strnlen(pName, 48));
  }
  return r;
}

// "%2d%2d" of main type and subtype, then the name; a..z compare as A..Z.
inline std::string OrderKey(const TCardEntry& e) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d%2d", e.intMain, e.intSub);
  std::string str = buf + e.strName;
  for (char& c : str)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return str;
}

inline bool KeyLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

inline std::string Label(std::size_t k, const TCardEntry& e) {
  return "entry " + std::to_string(k) + " (\"" + e.strName + "\")";
}

// "ZeltoEnt", eight zero bytes, the entry (its place and size at least), zero bytes.
inline bool HeaderBlockIntact(const std::uint8_t* pBlock, const TCardEntry& e, bool lCopyExact) {
  const auto IsZero = [](std::uint8_t b) { return b == 0; };
  const bool lCopyMatches = lCopyExact ? std::memcmp(pBlock + 16, e.aRaw.data(), 64) == 0
                                       : U32(pBlock + 20) == e.intAddress && U32(pBlock + 24) == e.intSize;
  // Bytes 8 to 15: zero, or the store's mark of a deleted or removed object.
  const bool lMark = std::all_of(pBlock + 8, pBlock + 16, IsZero) || std::memcmp(pBlock + 8, "Deleted", 8) == 0 ||
                     std::memcmp(pBlock + 8, "Removed", 8) == 0;
  return std::memcmp(pBlock, "ZeltoEnt", 8) == 0 && lMark && lCopyMatches &&
         std::all_of(pBlock + 80, pBlock + kBlock, IsZero);
}

// What a card holding aExpected (name -> the object's bytes, as many as its size) must be.
using TExpectedBytes = std::map<std::string, std::vector<std::uint8_t>>;

struct TCheckOptions {
  const TExpectedBytes* pExpected = nullptr;  // when set: exactly these objects, with these bytes
  bool lHeaderCopyExact = false;              // the header block holds the entry as listed (names and kinds rewritten)
  // For cards made by hand: the header blocks of the entries this names are not looked at.
  std::function<bool(const TCardEntry&)> fnIgnoreHeaderBlock;
};

inline TCheckOptions Expecting(const TExpectedBytes& aExpected) {
  TCheckOptions r;
  r.pExpected = &aExpected;
  return r;
}

// Every rule the card breaks, one line each; empty for a sound card.
inline std::vector<std::string> CheckCard(const std::vector<std::uint8_t>& aCard, const TCheckOptions& rOptions = {}) {
  std::vector<std::string> aProblems;
  const TCardListing r = ListCard(aCard);
  if (!r.lListed()) return {r.strUnreadable};
  const std::int64_t intLimit = UsableSize(aCard.size()) - kSafety;
  const std::int64_t intCatalogueEnd = kHeader + kEntry * std::int64_t{r.intCount};
  const auto& a = r.aEntries;

  std::int64_t intLowest = intLimit;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const TCardEntry& e = a[k];
    intLowest = std::min(intLowest, e.From());
    if (e.From() < intCatalogueEnd)
      aProblems.push_back(Label(k, e) + " starts at " + std::to_string(e.From()) + ", below the catalogue end " +
                          std::to_string(intCatalogueEnd));
    if (e.To() > intLimit)
      aProblems.push_back(Label(k, e) + " ends at " + std::to_string(e.To()) + ", beyond " + std::to_string(intLimit));
    if (k > 0 && KeyLess(OrderKey(e), OrderKey(a[k - 1])))
      aProblems.push_back(Label(k, e) + " is out of order after " + Label(k - 1, a[k - 1]));
  }
  if (!a.empty() && intCatalogueEnd > intLowest)
    aProblems.push_back("the catalogue ends at " + std::to_string(intCatalogueEnd) +
                        ", above the lowest header block at " + std::to_string(intLowest));
  const std::int64_t intFree = std::max<std::int64_t>(intLowest, 0);
  if (r.intFreePointer != intFree)
    aProblems.push_back("the free pointer is " + std::to_string(r.intFreePointer) + ", not " + std::to_string(intFree));

  // Overlaps: deleted entries keep their space too.
  std::vector<std::size_t> aByStart(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) aByStart[k] = k;
  std::sort(aByStart.begin(), aByStart.end(), [&](std::size_t x, std::size_t y) { return a[x].From() < a[y].From(); });
  std::int64_t intReach = -1;
  std::size_t intReacher = 0;
  for (const std::size_t k : aByStart) {
    if (a[k].From() < intReach) aProblems.push_back(Label(k, a[k]) + " overlaps " + Label(intReacher, a[intReacher]));
    if (a[k].To() > intReach) intReach = a[k].To(), intReacher = k;
  }

  // Header blocks and data, for entries that lie on the card.
  std::map<std::string, std::size_t> aSeen;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const TCardEntry& e = a[k];
    if (e.From() < 0 || e.To() > static_cast<std::int64_t>(aCard.size())) continue;
    const bool lLookAtBlock = !rOptions.fnIgnoreHeaderBlock || !rOptions.fnIgnoreHeaderBlock(e);
    if (lLookAtBlock && !HeaderBlockIntact(aCard.data() + e.From(), e, rOptions.lHeaderCopyExact))
      aProblems.push_back(Label(k, e) + " has a damaged header block");
    if (!rOptions.pExpected) continue;
    if (!aSeen.emplace(e.strName, k).second) aProblems.push_back(Label(k, e) + " is listed twice");
    const auto it = rOptions.pExpected->find(e.strName);
    if (it == rOptions.pExpected->end()) {
      aProblems.push_back(Label(k, e) + " is not expected on the card");
    } else if (it->second.size() != e.intSize ||
               !std::equal(it->second.begin(), it->second.end(), aCard.begin() + e.intAddress)) {
      aProblems.push_back(Label(k, e) + " does not hold its bytes");
    }
  }
  if (rOptions.pExpected) {
    for (const auto& [strName, aBytes] : *rOptions.pExpected)
      if (!aSeen.count(strName)) aProblems.push_back("\"" + strName + "\" is missing from the catalogue");
  }
  return aProblems;
}

// The problems as one text for a test message.
inline std::string Joined(const std::vector<std::string>& aProblems) {
  std::string str;
  for (std::size_t i = 0; i < aProblems.size() && i < 8; ++i) str += aProblems[i] + "\n";
  if (aProblems.size() > 8) str += "... and " + std::to_string(aProblems.size() - 8) + " more\n";
  return str;
}

}  // namespace cardcheck
