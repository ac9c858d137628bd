/*
 * Interprets and fills the fixed-size card records: names, the state mark in a header block, the
 * match between a block and an entry, and the sort order. The functions work on records already in
 * memory and do no card access. HeaderConfirms builds on IsHeaderBlockAt and EntryNameView, and
 * both sort functions share TSortKey so that they cannot disagree.
 */
#include "core/card/ZeltoRecords.h"

#include "core/common/TextCompare.h"

#include <cstdio>
#include <cstring>

namespace zelto {

std::string_view EntryNameView(const TRZelto_CatalogueEntry& rEntry) {
  // A name of exactly 48 characters has no zero byte, so the search is bounded by the field and a
  // null result means the whole field.
  const void* pZero = std::memchr(rEntry.strName, 0, sizeof rEntry.strName);
  const std::size_t n =
      pZero ? static_cast<std::size_t>(static_cast<const char*>(pZero) - rEntry.strName) : sizeof rEntry.strName;
  return std::string_view(rEntry.strName, n);
}

std::string EntryName(const TRZelto_CatalogueEntry& rEntry) { return std::string(EntryNameView(rEntry)); }

void SetEntryName(TRZelto_CatalogueEntry& rEntry, const std::string& strName) {
  // Clearing first leaves no tail of a longer old name. That matters because CardCheck.cpp
  // compares whole entries byte for byte.
  std::memset(rEntry.strName, 0, sizeof rEntry.strName);
  std::memcpy(rEntry.strName, strName.data(), strName.size() < kMaxNameLength ? strName.size() : kMaxNameLength);
}

// Any bytes other than the two exact marks count as Live, so unknown contents never make an object
// look deleted.
TObjectHeaderState HeaderState(const TRZelto_ObjectHeader& rHeader) {
  if (std::memcmp(rHeader.reserved_1, kHeaderMarkDeleted, 8) == 0) return TObjectHeaderState::Deleted;
  if (std::memcmp(rHeader.reserved_1, kHeaderMarkRemoved, 8) == 0) return TObjectHeaderState::Removed;
  return TObjectHeaderState::Live;
}

void SetHeaderState(TRZelto_ObjectHeader& rHeader, TObjectHeaderState state) {
  static_assert(sizeof rHeader.reserved_1 == 8);
  if (state == TObjectHeaderState::Deleted) {
    std::memcpy(rHeader.reserved_1, kHeaderMarkDeleted, 8);
  } else if (state == TObjectHeaderState::Removed) {
    std::memcpy(rHeader.reserved_1, kHeaderMarkRemoved, 8);
  } else {
    std::memset(rHeader.reserved_1, 0, 8);
  }
}

bool IsHeaderBlockAt(const TRZelto_ObjectHeader& rHeader, std::int64_t intHeaderAt) {
  // The sum is 64 bits wide, so it cannot wrap near 4 GiB. A block at 1024 must hold the address
  // 1536.
  return std::memcmp(rHeader.strSignature, kObjectSignature, 8) == 0 &&
         std::int64_t{rHeader.rCatEntry.intMMCAddress} == intHeaderAt + kObjectHeaderSize;
}

// The exception for the main type works one way: a deleted entry accepts a block naming type 3,
// but an entry of type 3 rejects a block naming type 0. The subtype must agree in both cases. The
// reserved fields are not compared.
bool HeaderConfirms(const TRZelto_ObjectHeader& rHeader, const TRZelto_CatalogueEntry& rEntry) {
  const TRZelto_CatalogueEntry& c = rHeader.rCatEntry;
  return IsHeaderBlockAt(rHeader, std::int64_t{rEntry.intMMCAddress} - kObjectHeaderSize) &&
         c.intSizeInBytes == rEntry.intSizeInBytes && c.intObjectSubtype == rEntry.intObjectSubtype &&
         (c.intObjectMaintype == rEntry.intObjectMaintype || rEntry.intObjectMaintype == kTypeDeleted) &&
         EntryNameView(c) == EntryNameView(rEntry);
}

std::string EntryColumnsText(const TRZelto_CatalogueEntry& rEntry) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%2d %2d %8.8X %8.8X ", rEntry.intObjectMaintype, rEntry.intObjectSubtype,
                rEntry.intSizeInBytes, rEntry.intMMCAddress);
  return buf;
}

bool IsDFSImage(const TRZelto_CatalogueEntry& rEntry) {
  return rEntry.intObjectMaintype == kTypeImage && rEntry.intObjectSubtype == kImageDFS;
}

bool IsTapeImage(const TRZelto_CatalogueEntry& rEntry) {
  return rEntry.intObjectMaintype == kTypeImage && rEntry.intObjectSubtype == kImageTape;
}

bool IsSquashedDFS(const TRZelto_CatalogueEntry& rEntry) {
  // 204800 and 409600 leave no remainder and are not squashed; 100000 is. A size of zero counts as
  // not squashed.
  return IsDFSImage(rEntry) && rEntry.intSizeInBytes % kDFSSideSize != 0;
}

namespace {

// "%2d" of a byte, appended at p; returns the end.
char* AppendNumber2(char* p, unsigned v) {
  // Two places are a minimum, as in printf: 7 gives " 7", 42 gives "42" and 255 gives "255".
  if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
  *p++ = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
  *p++ = static_cast<char>('0' + v % 10);
  return p;
}

struct TSortKey {
  // Room for two numbers of up to three digits and a full name. The text has no terminating zero,
  // so it is read only through View().
  char buf[6 + kMaxNameLength];
  std::size_t n;
  explicit TSortKey(const TRZelto_CatalogueEntry& e) {
    char* p = AppendNumber2(AppendNumber2(buf, e.intObjectMaintype), e.intObjectSubtype);
    const std::string_view name = EntryNameView(e);
    std::memcpy(p, name.data(), name.size());
    n = static_cast<std::size_t>(p - buf) + name.size();
  }
  std::string_view View() const { return {buf, n}; }
};

}  // namespace

std::string CatalogueSortKey(const TRZelto_CatalogueEntry& rEntry) { return std::string(TSortKey(rEntry).View()); }

int CompareCatalogueOrder(const TRZelto_CatalogueEntry& a, const TRZelto_CatalogueEntry& b) {
  return CompareText(TSortKey(a).View(), TSortKey(b).View());
}

}  // namespace zelto

bool IsValidKind(std::uint8_t intMain, std::uint8_t intSub) {
  using namespace zelto;
  switch (intMain) {
    case kTypeDeleted:
      // Any subtype is accepted because MoveObjectToDeleted changes only the main type and leaves
      // the old subtype in place.
      return true;
    case kTypeFilingSystem:
      return (intSub >= 1 && intSub <= 11) || (intSub >= 81 && intSub <= 91);
    case kTypeTool:
      return intSub == 0;
    case kTypeImage:
      return intSub >= kImageDFS && intSub <= kImageTape;
    default:
      return false;
  }
}
