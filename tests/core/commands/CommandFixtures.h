#pragma once
// Cards with objects on them for the command tests: DFS sides built byte by byte,
// objects placed through the store, and the bytes an object holds on the card.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/card/Zelto.h"
#include "core/commands/BackupIndex.h"
#include "fakes/CardFixture.h"
#include "fakes/TempFolder.h"
#include "formats/FormatFixtures.h"

namespace cmdfix {

using fixtures::TBytes;

// A side of intImageBytes bytes whose catalogue says intSectors sectors, titled, with
// one file whose last sector is intLastSector; every byte behind the catalogue carries
// a pattern so that moved or cut data shows.
inline TBytes DFSSide(std::uint16_t intSectors, std::size_t intImageBytes, std::uint16_t intLastSector,
                      const std::string& strTitle = "GAME") {
  TBytes a = fixtures::MakeDFSSide(intSectors, intImageBytes);
  for (std::size_t i = 512; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
  fixtures::SetDFSTitle(a, strTitle);
  const std::uint32_t intLength = (std::uint32_t{intLastSector} - 2 + 1) * 256;
  fixtures::AddDFSFile(a, {.strName = "PROG", .intLength = intLength, .intSector = 2});
  return a;
}

inline TBytes Pattern(std::size_t intLength, std::uint8_t intSeed) { return fixtures::DataOf(intLength, intSeed); }

// Places an object and returns its catalogue record (owned by the store).
inline PRZelto_CatalogueEntry Put(TZelto& z, std::uint8_t intMain, std::uint8_t intSub, const std::string& strName,
                                  const TBytes& aData) {
  TRZelto_CatalogueEntry r = MakeEntry(intMain, intSub, strName, static_cast<std::uint32_t>(aData.size()));
  if (!z.AddObjectToZelto(&r, aData.data(), false)) return nullptr;
  for (PRZelto_CatalogueEntry p : z.aCatalogue())
    if (p->intMMCAddress == r.intMMCAddress) return p;
  return nullptr;
}

// The bytes of an object as the store reads them.
inline TBytes ObjectBytes(TZelto& z, const TRZelto_CatalogueEntry& r) {
  TBytes a(r.intSizeInBytes);
  z.ReadMMC(a.data(), r.intMMCAddress, r.intSizeInBytes);
  return a;
}

inline TBytes Resized(TBytes a, std::size_t intLength) {
  a.resize(intLength, 0);
  return a;
}

// Byte buffers compared with a short report: the lengths, or the first difference.
inline ::testing::AssertionResult SameBytes(const TBytes& a, const TBytes& b) {
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << "lengths differ: " << a.size() << " and " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return ::testing::AssertionFailure()
             << "first difference at offset " << i << ": " << int{a[i]} << " and " << int{b[i]};
  return ::testing::AssertionSuccess();
}

inline bool SameEntry(const TRZelto_CatalogueEntry& a, const TRZelto_CatalogueEntry& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

using ::TTempFolder;

inline TBytes FileBytes(const std::string& strPath) {
  std::ifstream f(strPath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
inline std::string FileText(const std::string& strPath) {
  const TBytes a = FileBytes(strPath);
  return std::string(a.begin(), a.end());
}
inline void WriteFile(const std::string& strPath, const TBytes& a) {
  std::ofstream f(strPath, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
}
inline void WriteFile(const std::string& strPath, const std::string& str) {
  WriteFile(strPath, TBytes(str.begin(), str.end()));
}

// The index text a backup writes, with the ID that the backup in strIndexPath chose:
// the header line, the ID line, strLines (each ended by CR LF) and the end line.
inline std::string IndexWithId(const std::string& strIndexPath, const std::string& strDate, const std::string& strLines,
                               std::size_t intObjects) {
  const std::string strId = zelto::ParseBackupIndex(FileText(strIndexPath)).strId;
  EXPECT_EQ(strId.size(), 16u);
  return "ZeltoExplorer Backup (" + strDate + ")\r\n" + zelto::BackupIdLine(strId, intObjects) + "\r\n" + strLines +
         zelto::BackupEndLine(strId) + "\r\n";
}

struct TRCardObject {
  std::uint8_t intMain, intSub;
  std::string strName;
  TBytes aData;
};

// Places the objects on a formatted card image file with the store, and flushes.
inline void PutOnCardImage(const std::string& strImagePath, const std::vector<TRCardObject>& aObjects) {
  TZeltoExplorerSettings rSettings;
  rSettings.LoadDefaults("");
  TFakeMessages rMessages;
  TZelto z(rSettings, rMessages);
  ASSERT_TRUE(z.Initialize(rSettings.intMMCCacheSize(), strImagePath));
  ASSERT_TRUE(z.lValidZelto());
  for (const TRCardObject& r : aObjects)
    ASSERT_NE(Put(z, r.intMain, r.intSub, r.strName, r.aData), nullptr) << r.strName;
  ASSERT_TRUE(z.FlushMMCDevice());
  ASSERT_TRUE(rMessages.aShown.empty());
}

}  // namespace cmdfix
