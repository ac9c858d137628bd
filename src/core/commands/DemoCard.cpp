/*
 * Builds disc, tape and ROM images in memory and stores them in a newly created card image file.
 * CreateDemoCard makes the file, opens it through a TZelto, formats it, lets FillDemoCard add the
 * objects and flushes last. FillDemoCard takes the list from DemoObjects, puts two extra objects
 * into it, adds them all and then deletes those two in different ways. The builders work on plain
 * byte vectors without shared state, and their filler comes from fixed seeds, so the object data
 * is the same on each run.
 */
#include "core/commands/DemoCard.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/card/Zelto.h"
#include "core/formats/AcornDFS.h"
#include "core/settings/Settings.h"

namespace zelto {
namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Text(const std::string& str) { return TBytes(str.begin(), str.end()); }

// Overwrites two bytes that must already exist, low byte first; the vector does not grow. The
// value 640 (0x280) is stored as 0x80, 0x02.
void PutWord(TBytes& a, std::size_t i, std::uint32_t intValue) {
  a[i] = static_cast<std::uint8_t>(intValue & 0xFF);
  a[i + 1] = static_cast<std::uint8_t>((intValue >> 8) & 0xFF);
}

// Unlike PutWord this grows the vector, also low byte first: Append(a, 0x1900, 4) adds 0x00, 0x19,
// 0x00, 0x00. intBytes must not exceed 4, or the shift would reach the width of the value.
void Append(TBytes& a, std::uint32_t intValue, int intBytes) {
  for (int i = 0; i < intBytes; ++i) a.push_back(static_cast<std::uint8_t>((intValue >> (8 * i)) & 0xFF));
}

// The tape's check value: CRC-16 with polynomial 0x1021, stored high byte first.
std::uint16_t TapeCRC(const TBytes& a, std::size_t intFrom, std::size_t intTo) {
  // The sum starts from zero and covers intFrom up to, but not including, intTo; an empty range
  // gives 0.
  std::uint16_t crc = 0;
  for (std::size_t i = intFrom; i < intTo; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (a[i] << 8));
    // When the bit shifted out at the top was set, the polynomial is folded in. The cast drops
    // what the shift moves above 16 bits.
    for (int k = 0; k < 8; ++k) crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Covers everything from intFrom to the present end, so call it straight after the last covered
// byte. The sum is taken before the first push_back, which keeps its own two bytes out of it.
void AppendCRC(TBytes& a, std::size_t intFrom) {
  const std::uint16_t crc = TapeCRC(a, intFrom, a.size());
  a.push_back(static_cast<std::uint8_t>(crc >> 8));
  a.push_back(static_cast<std::uint8_t>(crc & 0xFF));
}

// A tokenised BBC BASIC program: each line is CR, line number (high, low), length, text.
TBytes BasicProgram(const std::vector<std::pair<int, std::string>>& aLines) {
  TBytes a;
  for (const auto& [intLine, strText] : aLines) {
    a.push_back(0x0D);
    a.push_back(static_cast<std::uint8_t>(intLine >> 8));
    a.push_back(static_cast<std::uint8_t>(intLine & 0xFF));
    // The length counts the whole line: CR, two number bytes, the length byte itself and the text.
    // "MODE 7" has 6 characters and gets 10.
    a.push_back(static_cast<std::uint8_t>(strText.size() + 4));
    a.insert(a.end(), strText.begin(), strText.end());
  }
  // A CR followed by 0xFF, in the place of a line number's high byte, ends the program.
  a.push_back(0x0D);
  a.push_back(0xFF);
  return a;
}

// Machine-code-like filler: a reproducible byte pattern.
TBytes Pattern(std::size_t intSize, std::uint32_t intSeed) {
  TBytes a(intSize);
  std::uint32_t x = intSeed;
  for (auto& b : a) {
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every platform. The
    // byte is taken from bits 16 to 23 because the low bits of such a generator repeat after short
    // cycles.
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return a;
}

// A 16 KB sideways ROM image with a proper header; its code is only a pattern.
TBytes DemoRom(const std::string& strTitle) {
  // The seed depends on the title's length alone: the two 14-character titles in DemoObjects both
  // give 14 * 7919, so those ROMs share their filler and differ only in the title text.
  TBytes a = Pattern(16384, static_cast<std::uint32_t>(strTitle.size()) * 7919u);
  const std::string strCopyright = "(C)Zelto demo";
  a[0] = 0x00;
  a[1] = 0x00;
  a[2] = 0x00;  // no language entry
  // Three zero bytes stand where a language ROM would have its jump.
  a[3] = 0x4C;
  a[4] = 0x40;
  a[5] = 0x80;  // service entry
  a[6] = 0x82;  // service ROM, 6502 code
  a[7] = static_cast<std::uint8_t>(9 + strTitle.size() + 1);
  a[8] = 0x01;
  std::size_t i = 9;
  for (char c : strTitle) a[i++] = static_cast<std::uint8_t>(c);
  a[i++] = 0;
  for (char c : strCopyright) a[i++] = static_cast<std::uint8_t>(c);
  a[i] = 0;
  return a;
}

TRDemoObject Object(std::uint8_t intMain, std::uint8_t intSub, const std::string& strName, TBytes aData) {
  TRDemoObject r{};
  r.rEntry.intObjectMaintype = intMain;
  r.rEntry.intObjectSubtype = intSub;
  // The size has to be read here, before aData is moved from below.
  r.rEntry.intSizeInBytes = static_cast<std::uint32_t>(aData.size());
  SetEntryName(r.rEntry, strName);
  r.aData = std::move(aData);
  return r;
}

// The side is taken by value, so SquashDisc works on this function's own copy and the caller's
// vector keeps its content.
TBytes Squashed(TBytes aSide) {
  TAcornDFSDiscObject::SquashDisc(aSide);
  return aSide;
}

// The first sectors of a small ADFS floppy: the free-space map and an empty root
// directory ("Hugo"); the rest is blank.
TBytes AdfsFloppy() {
  TBytes a(163840, 0);
  const std::uint32_t intSectors = 640;  // 160 KB in 256-byte sectors
  // Sectors 0 and 1 hold the map and sectors 2 to 6 the root directory, so sector 7 is the first
  // free one.
  a[0] = 7;                              // one free block from sector 7
  PutWord(a, 0xFC, intSectors & 0xFFFF);
  a[0xFE] = 0;
  // 640 - 7 = 633 = 0x279, stored as 0x79, 0x02; the third byte of the length stays zero.
  a[0x100] = static_cast<std::uint8_t>(intSectors - 7);  // its length, low byte
  a[0x101] = static_cast<std::uint8_t>((intSectors - 7) >> 8);
  a[0x1FE] = 3;  // end of the free list (3 bytes per entry)
  const char* strHugo = "Hugo";
  // The directory runs from 0x200 to 0x6FF and carries its mark near both ends, where ADFS looks
  // for it to tell a whole directory from a broken one.
  std::memcpy(&a[0x201], strHugo, 4);
  std::memcpy(&a[0x6FB], strHugo, 4);
  const char* strRoot = "$";
  std::memcpy(&a[0x6CC], strRoot, 1);
  std::memcpy(&a[0x6D9], strRoot, 1);
  return a;
}

}  // namespace

// Sectors 0 and 1 form the catalogue: names in the first, addresses, lengths and start sectors at
// the matching offsets of the second. Titles are cut at 12 characters, names at 7 and the list at
// 31 files. The caller must keep the data within the sectors after the catalogue, as the copy does
// not check the end of the side.
std::vector<std::uint8_t> BuildDFSSide(const std::string& strTitle, const std::vector<TRDemoDFSFile>& aFiles,
                                       std::uint8_t intBootOption) {
  constexpr std::uint32_t kSectors = TAcornDFSDiscObject::kFullSideSectors;
  TBytes a(TAcornDFSDiscObject::kFullSideBytes, 0);
  // The title is split: 8 characters at the start of sector 0, up to 4 more at the start of sector
  // 1. "SPACE DEMO" becomes "SPACE DE" and "MO".
  for (std::size_t i = 0; i < strTitle.size() && i < 12; ++i)
    a[i < 8 ? i : 256 + i - 8] = static_cast<std::uint8_t>(strTitle[i]);
  a[260] = 0x01;
  // 31 entries of 8 bytes after the 8-byte heading fill a 256-byte sector exactly.
  const std::size_t intCount = std::min<std::size_t>(aFiles.size(), 31);
  a[261] = static_cast<std::uint8_t>(intCount * 8);
  // The boot option shares this byte with the top two bits of the sector count. With option 3 and
  // 800 (0x320) sectors the two bytes are 0x33 and 0x20.
  a[262] = static_cast<std::uint8_t>(((intBootOption & 3) << 4) | ((kSectors >> 8) & 3));
  a[263] = static_cast<std::uint8_t>(kSectors & 0xFF);

  // Files are laid out upwards from sector 2; the catalogue lists the last first.
  std::uint32_t intSector = 2;
  std::vector<std::uint32_t> aStart(intCount);
  for (std::size_t k = 0; k < intCount; ++k) {
    aStart[k] = intSector;
    const TRDemoDFSFile& f = aFiles[k];
    std::copy(f.aData.begin(), f.aData.end(), a.begin() + static_cast<std::ptrdiff_t>(intSector * 256));
    // Sizes round up to whole sectors, and an empty file still takes one, so no two files share a
    // start sector. In GAMES.SPACEDEMO the 8192 bytes of GAME start at sector 4 and put HISCORE at
    // sector 36.
    intSector += f.aData.empty() ? 1 : static_cast<std::uint32_t>((f.aData.size() + 255) / 256);
  }
  for (std::size_t k = 0; k < intCount; ++k) {
    // Entry 0 gets the last file, which gives the descending order of start sectors that DFS
    // expects in a catalogue.
    const std::size_t intFile = intCount - 1 - k;
    const TRDemoDFSFile& f = aFiles[intFile];
    const std::size_t n = 8 + 8 * k;
    for (std::size_t i = 0; i < 7; ++i) a[n + i] = static_cast<std::uint8_t>(i < f.strName.size() ? f.strName[i] : ' ');
    // The lock flag is the top bit of the directory character: a locked file in '$' (0x24) stores
    // 0xA4.
    a[n + 7] = static_cast<std::uint8_t>((f.chDir & 0x7F) | (f.lLocked ? 0x80 : 0));
    const std::size_t d = 264 + 8 * k;
    const std::uint32_t intLength = static_cast<std::uint32_t>(f.aData.size());
    PutWord(a, d, f.intLoad & 0xFFFF);
    PutWord(a, d + 2, f.intExec & 0xFFFF);
    PutWord(a, d + 4, intLength & 0xFFFF);
    // Collects the high bits that do not fit the words above: start sector in bits 0-1, load
    // address in 2-3, length in 4-5, execution address in 6-7. An address with anything above 16
    // bits sets both of its bits.
    a[d + 6] = static_cast<std::uint8_t>(((aStart[intFile] >> 8) & 3) | ((f.intLoad >> 16) ? 0x0C : 0) |
                                         (((intLength >> 16) & 3) << 4) | ((f.intExec >> 16) ? 0xC0 : 0));
    a[d + 7] = static_cast<std::uint8_t>(aStart[intFile] & 0xFF);
  }
  return a;
}

std::vector<std::uint8_t> BuildTapeBlocks(const std::vector<TRDemoTapeFile>& aFiles) {
  TBytes a;
  for (const TRDemoTapeFile& f : aFiles) {
    // Rounds up to whole blocks: 300 bytes give two, of 256 and 44 bytes. The lower limit of 1
    // keeps an empty file on the tape.
    const std::size_t intBlocks = std::max<std::size_t>(1, (f.aData.size() + 255) / 256);
    for (std::size_t intBlock = 0; intBlock < intBlocks; ++intBlock) {
      const std::size_t intFrom = intBlock * 256;
      const std::size_t intLength = std::min<std::size_t>(256, f.aData.size() - std::min(intFrom, f.aData.size()));
      const bool lLast = intBlock + 1 == intBlocks;
      a.push_back(0x2A);
      // Noted after the 0x2A sync byte, because the header's check value starts at the name and
      // leaves the sync byte out.
      const std::size_t intHeader = a.size();
      a.insert(a.end(), f.strName.begin(),
               f.strName.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(f.strName.size(), 10)));
      a.push_back(0);
      Append(a, f.intLoad, 4);
      Append(a, f.intExec, 4);
      Append(a, static_cast<std::uint32_t>(intBlock), 2);
      Append(a, static_cast<std::uint32_t>(intLength), 2);
      // Bit 7 marks a file's final block and bit 0 a locked file.
      a.push_back(static_cast<std::uint8_t>((lLast ? 0x80 : 0) | (f.lLocked ? 0x01 : 0)));
      Append(a, 0, 4);
      AppendCRC(a, intHeader);
      const std::size_t intData = a.size();
      a.insert(a.end(), f.aData.begin() + static_cast<std::ptrdiff_t>(intFrom),
               f.aData.begin() + static_cast<std::ptrdiff_t>(intFrom + intLength));
      AppendCRC(a, intData);
    }
  }
  return a;
}

// FillDemoCard inserts an object at index 6 of this list, so the list must keep at least six
// entries, and moving entries changes what surrounds the hole.
std::vector<TRDemoObject> DemoObjects() {
  const TBytes aBoot = Text("CHAIN \"LOADER\"\r");
  const TBytes aLoader = BasicProgram({{10, "MODE 7"}, {20, "PRINT \"Zelto demo disc\""}, {30, "*RUN GAME"}});
  const TBytes aMaze = BasicProgram({{10, "REM Maze"}, {20, "MODE 1"}, {30, "FOR I%=1 TO 20:PRINT I%:NEXT"}});

  std::vector<TRDemoObject> a;
  a.push_back(Object(kTypeFilingSystem, 2, "DFS 2.26", DemoRom("Demo DFS 2.26")));
  a.push_back(Object(kTypeFilingSystem, 3, "ADFS 1.30", DemoRom("Demo ADFS 1.30")));
  a.push_back(Object(kTypeFilingSystem, 81, "DNFS 1.20", DemoRom("Demo DNFS 1.20")));
  a.push_back(Object(kTypeTool, 0, "UTILS.HEXDUMP", Pattern(1536, 11)));
  a.push_back(Object(kTypeTool, 0, "UTILS.MENU", Pattern(3000, 12)));
  a.push_back(Object(kTypeTool, 0, "SPLASH", Pattern(640, 13)));
  // Boot option 3 makes DFS execute !BOOT as typed commands; that chains LOADER, which in turn
  // runs GAME.
  a.push_back(Object(kTypeImage, kImageDFS, "GAMES.SPACEDEMO",
                     BuildDFSSide("SPACE DEMO",
                                  {{'$', "!BOOT", 0, 0, aBoot, false},
                                   {'$', "LOADER", 0x1900, 0x8023, aLoader, false},
                                   {'$', "GAME", 0x1900, 0x1900, Pattern(8192, 21), true},
                                   {'W', "HISCORE", 0x0900, 0x0900, Pattern(64, 22), false}},
                                  3)));
  a.push_back(Object(kTypeImage, kImageDFS, "GAMES.MAZE",
                     Squashed(BuildDFSSide("MAZE", {{'$', "MAZE", 0x1900, 0x8023, aMaze, false},
                                                    {'$', "LEVELS", 0x3000, 0x3000, Pattern(2048, 23), false}}))));
  TBytes aTwoSides = BuildDFSSide("SIDE ZERO", {{'$', "README", 0, 0, Text("Side 0 of a double-sided disc\r"), false},
                                                {'$', "INTRO", 0x1900, 0x1900, Pattern(3000, 24), false}});
  const TBytes aSide2 = BuildDFSSide("SIDE TWO", {{'$', "PART2", 0x1900, 0x1900, Pattern(5000, 25), false}}, 2);
  // The second side must begin one full side into the image, so both sides are joined at full
  // length and not squashed.
  aTwoSides.insert(aTwoSides.end(), aSide2.begin(), aSide2.end());
  a.push_back(Object(kTypeImage, kImageDFS, "DEMOS.TWOSIDES", std::move(aTwoSides)));
  a.push_back(Object(kTypeImage, kImageDFS, "WORK.BLANK", Squashed(BuildDFSSide("BLANK", {}))));
  a.push_back(Object(kTypeImage, kImageADFS, "ADFS.ARCHIVE", AdfsFloppy()));
  a.push_back(Object(kTypeImage, kImageTape, "TAPES.HELLO",
                     BuildTapeBlocks({{"HELLO", 0x1900, 0x8023,
                                       BasicProgram({{10, "PRINT \"Hello from the Zelto demo tape\""},
                                                     {20, "FOR I%=1 TO 100:PRINT I%;\" \";:NEXT"},
                                                     {30, "REM " + std::string(300, '*')}}),
                                       false},
                                      {"DATA", 0x3000, 0x3000, Pattern(100, 26), true}})));
  return a;
}

bool FillDemoCard(TZelto& rZelto) {
  std::vector<TRDemoObject> aObjects = DemoObjects();
  // A scratch object among the others, removed for good at the end: its space
  // becomes a hole in the free-space map.
  TRDemoObject rScratch = Object(kTypeTool, 0, "SCRATCH", Pattern(65536, 31));
  TRDemoObject rOld = Object(kTypeImage, kImageDFS, "OLD.ATTEMPT",
                             Squashed(BuildDFSSide("OLD", {{'$', "DRAFT", 0, 0, Text("first try\r"), false}})));
  // Index 6 lies behind the three ROMs and three tools and before the first disc, so objects stand
  // on both sides of the space that is freed later.
  aObjects.insert(aObjects.begin() + 6, rScratch);
  aObjects.push_back(rOld);
  // Stops at the first object that is refused; those added before it stay on the card.
  for (TRDemoObject& r : aObjects)
    if (!rZelto.AddObjectToZelto(&r.rEntry, r.aData.data(), false)) return false;

  // Walks a copy of the pointer list, so changes the two calls below make to the catalogue do not
  // disturb the loop.
  for (PRZelto_CatalogueEntry pEntry : std::vector<PRZelto_CatalogueEntry>(rZelto.aCatalogue())) {
    const std::string strName = EntryName(*pEntry);
    if (strName == "OLD.ATTEMPT") {
      // Only the main type changes in this copy; name, size and address go back as they were.
      TRZelto_CatalogueEntry rDeleted = *pEntry;
      rDeleted.intObjectMaintype = kTypeDeleted;
      rZelto.UpdateCatEntry(pEntry, &rDeleted);
    } else if (strName == "SCRATCH") {
      rZelto.DeleteCatEntry(pEntry);
    }
  }
  return true;
}

bool CreateDemoCard(const std::string& strPath, TUserMessages& rMessages, std::uint64_t intSize) {
  {
    // The inner block closes the stream before the file is resized. Truncating first drops an
    // existing file's content, so the new length reads as zeros throughout.
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    if (!file) {
      rMessages.Error("Could not create file '" + strPath + "'.");
      return false;
    }
  }
  std::error_code error;
  // With an error_code the call reports failure through it and does not throw, so the message
  // below is reached.
  std::filesystem::resize_file(strPath, intSize, error);
  if (error) {
    rMessages.Error("Could not create file '" + strPath + "'.");
    return false;
  }
  TZeltoExplorerSettings rSettings;  // no reuse of deleted space, no header rewrites
  TZelto objZelto(rSettings, rMessages);
  if (!objZelto.Initialize(262144, strPath) || !objZelto.lValidDevice()) return false;
  objZelto.FormatMMC();
  // A failure from here on leaves the created file in place.
  if (!objZelto.lValidZelto() || !FillDemoCard(objZelto)) {
    rMessages.Error("The demo objects do not fit on a card of " + std::to_string(intSize) + " bytes.");
    return false;
  }
  // FillDemoCard flushes nothing, so the result of this flush decides whether the card file counts
  // as written.
  return objZelto.FlushMMCDevice(true);
}

}  // namespace zelto
