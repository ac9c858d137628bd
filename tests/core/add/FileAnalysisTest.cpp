/*
 * Checks how a PC file becomes an entry that can be added to a card: the distributor and name it
 * gets, the kind it is taken for, the bytes that count and the grounds for refusal. A shared
 * fixture holds a temporary folder, the settings and a recorder of messages, and its helper turns
 * a path into an analysed entry. Collecting paths into a list and analysing that list are separate
 * steps: the first leaves entries unanalysed, the second drops those that fail. Settings and
 * recorded messages last for a whole test, so loops set or clear them per case.
 */
#include "core/add/FileAnalysis.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "add/AddFixtures.h"
#include "core/add/DistributorGuess.h"
#include "core/add/PCFile.h"
#include "core/formats/DSDImage.h"
#include "fakes/FakeMessages.h"
#include "fakes/FakeProgress.h"

using namespace addfixtures;

namespace {

// The guess is the innermost folder whose name differs from the file name without its extension.
// For /Superior/Elite/Elite/Elite.ssd both Elite folders are passed over and Superior is left.
// Where no such folder exists the answer is an empty string.
TEST(DistributorGuess, InnermostFolderThatIsNotTheFileName) {
  const struct {
    const char* szPath;
    const char* szDistributor;
  } aCases[] = {
      {"/Discs/Acornsoft/Elite/Elite.ssd", "Acornsoft"},  // the folder named like the file is passed over
      {"/Elite.ssd", ""},                                 // a file in the root folder has none
      {"/Acornsoft/Elite.ssd", "Acornsoft"},
      {"/acornsoft/ELITE/elite.ssd", "ELITE"},  // the comparison is case-sensitive
      {"/Elite/Elite.ssd", ""},
      {"/Superior/Elite/Elite/Elite.ssd", "Superior"},
      {"/home/me/My Games/Repton.ssd", "My Games"},
      {"Tapes/Citadel.uef", "Tapes"},
      {"Citadel.uef", ""},
  };
  for (const auto& r : aCases) EXPECT_EQ(r.szDistributor, zelto::GuessDistributor(r.szPath)) << r.szPath;
}

TEST(ToolName, FileNameInEightBitCharactersCutTo48) {
  EXPECT_EQ("Disc Doctor.rom", zelto::ToolNameFromFileName("Disc Doctor.rom"));
  EXPECT_EQ(std::string(48, 'x'), zelto::ToolNameFromFileName(std::string(56, 'x') + ".rom"));
  // UTF-8 decoded: characters up to 255 become their byte, others "?"; 48 characters, not bytes.
  EXPECT_EQ(
      "\xDC"
      "ber\xE9?.rom",
      zelto::ToolNameFromFileName("\xC3\x9C"
                                  "ber\xC3\xA9\xE2\x82\xAC.rom"));
  EXPECT_EQ(std::string(48, '\xE9'), zelto::ToolNameFromFileName([] {
              std::string s;
              for (int i = 0; i < 50; ++i) s += "\xC3\xA9";
              return s;
            }()));
  // The literals are split because b is a hexadecimal digit: written together, the escape would
  // swallow it. 0xFF cannot occur in UTF-8, so this tests input that does not decode.
  EXPECT_EQ(
      "a\xFF"
      "b",
      zelto::ToolNameFromFileName("a\xFF"
                                  "b"));  // a stray byte passes as it is
}

struct TAnalysisFixture : ::testing::Test {
  TTempFolder rFolder;
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;

  // lExpected is the result AnalyzeFile should return. lAnalyzed is set even when the file is
  // refused, so it does not tell success from failure. The checks are EXPECT and not ASSERT
  // because a fatal assertion can only stand in a function that returns void.
  TRZelto_RawCatalogueEntry Analyze(const std::string& strPath, bool lExpected = true) {
    TRZelto_RawCatalogueEntry r = zelto::NewRawEntry(strPath);
    EXPECT_EQ(lExpected, zelto::AnalyzeFile(r, rSettings, rMessages)) << strPath;
    EXPECT_TRUE(r.lAnalyzed);
    return r;
  }
};

// One row of the table below. intUseable 0 stands for the length of the PC file itself, for rows
// whose compressed size is not known beforehand.
struct TKindCase {
  const char* szCase;
  const char* szRelativePath;
  TBytes aFile;
  bool lGuess;
  std::uint8_t intMain, intSub;
  const char* szName;
  std::uint32_t intUseable;
  bool lSquashed;
  bool lMoreThanOneSide;
};

// The two blocks take 286 and 127 bytes (name, data and 23 bytes of framing), so a UEF holding
// them must report 413 useable bytes, without its chunk headers. The plain block sequence has the
// same 413 bytes but no UEF signature and comes out as a tool.
TEST_F(TAnalysisFixture, OutcomePerKind) {
  const TBytes aTape = Joined({TapeBlock("CITADEL", 256), TapeBlock("DATA", 100)});
  const TBytes aUEF = UEFFile("Citadel", {TapeBlock("CITADEL", 256), TapeBlock("DATA", 100)});
  const TBytes aDSD = InterleaveDSD(DFSSide("TWOSIDES", 800, 204800), TBytes(204800, 0xE5));
  TBytes aBrokenGzip = Gzip(UEFFile("X", {TapeBlock("X", 10)}));
  // A gzip file ends in an eight-byte trailer with checksum and length. Dropping 12 bytes takes
  // that and the end of the compressed data, so unpacking cannot finish; the file must then become
  // a tool with its compressed length, not be refused.
  aBrokenGzip.resize(aBrokenGzip.size() - 12);
  const TBytes aHugeGzip = Gzip(TBytes(17 * 1024 * 1024, 0));
  // The kind pairs are 3/1 for a disc, 3/3 for a tape and 2/0 for a tool. Discs and tapes lose the
  // spaces in their names (REPTON 2 gives REPTON2) and may get a distributor in front, while tools
  // keep the file name as it is. Without a title a disc takes the whole file name, games.ssd, but
  // a tape drops the extension. A one-sided disc whose length is not 204800 counts as squashed,
  // even at 204801.
  const TKindCase aCases[] = {
      {"full side", "Discs/Acornsoft/Elite/Elite.ssd", DFSSide("ELITE", 800, 204800), true, 3, 1, "Acornsoft.ELITE",
       204800, false, false},
      {"guessing off", "Discs/Acornsoft/Elite/Elite.ssd", DFSSide("ELITE", 800, 204800), false, 3, 1, "ELITE", 204800,
       false, false},
      {"short side", "Repton.ssd", DFSSide("REPTON 2", 400, 102400), false, 3, 1, "REPTON2", 102400, true, false},
      {"one byte over a side", "Big.ssd", DFSSide("BIG", 800, 204801), false, 3, 1, "BIG", 204801, true, false},
      {"single-sided .dsd", "One.dsd", DFSSide("ONESIDE", 800, 204800), false, 3, 1, "ONESIDE", 204800, false, false},
      {"ROM whose header passes the catalogue test", "Roms/tool16k.rom", RomWithACatalogueLikeHeader(), false, 2, 0,
       "tool16k.rom", 16384, false, false},
      {"empty title", "games.ssd", DFSSide("", 800, 4096), false, 3, 1, "games.ssd", 4096, true, false},
      {"distributor with a space", "My Games/Planetoid.ssd", DFSSide("PLANETOID", 800, 4096), true, 3, 1,
       "MyGames.PLANETOID", 4096, true, false},
      {"double-sided", "Twin.DSD", aDSD, false, 3, 1, "TWOSIDES", 409600, false, true},
      {"UEF", "Tapes/Citadel.uef", aUEF, false, 3, 3, "Citadel", static_cast<std::uint32_t>(aTape.size()), false,
       false},
      {"UEF with distributor", "Superior/Citadel.uef", aUEF, true, 3, 3, "Superior.Citadel",
       static_cast<std::uint32_t>(aTape.size()), false, false},
      {"gzip UEF", "Tapes/Citadel.uef", Gzip(aUEF), false, 3, 3, "Citadel", static_cast<std::uint32_t>(aTape.size()),
       false, false},
      {"UEF without title", "Tapes/Frak! 2.uef", UEFFile("", {TapeBlock("FRAK", 10)}), false, 3, 3, "Frak!2",
       static_cast<std::uint32_t>(TapeBlock("FRAK", 10).size()), false, false},
      {"plain block sequence", "Blocks/Citadel.tape", aTape, true, 2, 0, "Citadel.tape",
       static_cast<std::uint32_t>(aTape.size()), false, false},
      {"tool", "Roms/Disc Doctor.rom", TBytes(16384, 0xEA), true, 2, 0, "Disc Doctor.rom", 16384, false, false},
      {"gzip of something else", "Roms/Basic.rom.gz", Gzip(TBytes(16384, 0x60)), false, 2, 0, "Basic.rom.gz", 0, false,
       false},
      {"tool of one byte", "Roms/one.bin", TBytes{0x2E}, false, 2, 0, "one.bin", 1, false, false},
      {"damaged gzip", "Tapes/broken.uef", aBrokenGzip, false, 2, 0, "broken.uef", 0, false, false},
      {"gzip unpacking beyond the cap", "huge.uef", aHugeGzip, false, 2, 0, "huge.uef", 0, false, false},
  };
  for (const TKindCase& c : aCases) {
    SCOPED_TRACE(c.szCase);
    rSettings.lPropertyGuessDistributor = c.lGuess;
    const std::string strPath = rFolder.Write(c.szRelativePath, c.aFile);
    const TRZelto_RawCatalogueEntry r = Analyze(strPath);
    EXPECT_EQ(strPath, r.strFilePath);
    EXPECT_EQ(c.intMain, r.rZeltoCatEntry.intObjectMaintype);
    EXPECT_EQ(c.intSub, r.rZeltoCatEntry.intObjectSubtype);
    EXPECT_EQ(c.szName, zelto::EntryName(r.rZeltoCatEntry));
    EXPECT_EQ(c.aFile.size(), r.intFileLength);
    const std::uint32_t intUseable = c.intUseable != 0 ? c.intUseable : static_cast<std::uint32_t>(c.aFile.size());
    EXPECT_EQ(intUseable, r.intUseableDataLength);
    EXPECT_EQ(intUseable, r.rZeltoCatEntry.intSizeInBytes);
    EXPECT_EQ(c.lSquashed, r.lSquashed);
    EXPECT_EQ(c.lMoreThanOneSide, r.lMoreThanOneSide);
    EXPECT_FALSE(r.lProcessTransparent);
  }
  EXPECT_TRUE(rMessages.aShown.empty());
}

TEST_F(TAnalysisFixture, RefusedFilesAndTheirMessages) {
  const std::string strEmpty = rFolder.Write("empty.ssd", {});
  const std::string strMissing = rFolder.Path("gone.ssd");
  const std::string strFolder = rFolder.Path("afolder");  // exists, but cannot be read as a file
  std::filesystem::create_directories(strFolder);
#ifndef _WIN32  // FIFOs as POSIX systems have them
  const std::string strFifo = rFolder.Path("pipe.ssd");
  // No process opens the writing end, so an analysis that opened this path for reading would block
  // and hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
#endif
  // This container is readable and has a title and a carrier tone, but no blocks. It is refused,
  // unlike a damaged gzip file, which is still accepted as a tool.
  const std::string strNoBlocks = rFolder.Write("silence.uef", UEFFile("Silence", {}));

  const struct {
    std::string strPath;
    std::string strMessage;  // empty: refused without a message
  } aCases[] = {
      {strEmpty, "The file '" + strEmpty + "' is empty (0 bytes) and cannot be added to Zelto."},
      {strMissing, ""},
      {strFolder, "The file '" + strFolder + "' is not a regular file and cannot be added to Zelto."},
#ifndef _WIN32
      {strFifo, "The file '" + strFifo + "' is not a regular file and cannot be added to Zelto."},
#endif
      {strNoBlocks, "The tape image '" + strNoBlocks + "' holds no tape blocks and cannot be added to Zelto."},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strPath);
    rMessages.aShown.clear();
    const TRZelto_RawCatalogueEntry r = Analyze(c.strPath, false);
    EXPECT_EQ(0u, r.intFileLength);
    EXPECT_EQ(0u, r.intUseableDataLength);
    if (c.strMessage.empty()) {
      EXPECT_TRUE(rMessages.aShown.empty());
    } else {
      ASSERT_EQ(1u, rMessages.aShown.size());
      EXPECT_EQ(c.strMessage, rMessages.aShown[0].strText);
      EXPECT_EQ(TMsgKind::Error, rMessages.aShown[0].kind);
      EXPECT_EQ(TMsgButtons::OK, rMessages.aShown[0].buttons);
    }
  }
}

TEST_F(TAnalysisFixture, AnAnalysedEntryIsLeftAlone) {
  TRZelto_RawCatalogueEntry r = Analyze(rFolder.Write("Elite.ssd", DFSSide("ELITE", 800, 204800)));
  r.rZeltoCatEntry.intObjectMaintype = 1;  // as the dialog may set it
  r.rZeltoCatEntry.intObjectSubtype = 86;
  // With the file gone, a second analysis that read it would fail. A true result with unchanged
  // data shows that an analysed entry is not read again, which keeps a type chosen by hand from
  // being overwritten.
  std::filesystem::remove(r.strFilePath);
  const TRZelto_RawCatalogueEntry rBefore = r;
  EXPECT_TRUE(zelto::AnalyzeFile(r, rSettings, rMessages));
  EXPECT_EQ(0, std::memcmp(&rBefore.rZeltoCatEntry, &r.rZeltoCatEntry, 64));
  EXPECT_EQ(rBefore.intUseableDataLength, r.intUseableDataLength);
}

TEST_F(TAnalysisFixture, ListDropsFailuresAndShowsProgress) {
  TAddList aList;
  for (const std::string& strPath : {rFolder.Write("a.ssd", DFSSide("A", 800, 2048)), rFolder.Path("missing.ssd"),
                                     rFolder.Write("empty.bin", {}), rFolder.Write("b.rom", TBytes(100, 1))}) {
    aList.push_back(zelto::NewRawEntry(strPath));
  }
  TFakeProgress rProgress;
  EXPECT_TRUE(zelto::AnalyzeFileList(aList, rSettings, rMessages, rProgress));
  ASSERT_EQ(2u, aList.size());
  EXPECT_EQ("A", zelto::EntryName(aList[0].rZeltoCatEntry));
  EXPECT_EQ("b.rom", zelto::EntryName(aList[1].rZeltoCatEntry));
  EXPECT_EQ(std::vector<std::string>{"Analyzing 4 files..."}, rProgress.aStarts);
  // Progress is reported before each entry as its index over the starting count: 0, 1, 2 and 3 of
  // 4. Dropping two entries on the way must not change that divisor, and 100 is not reported.
  EXPECT_EQ((std::vector<float>{0, 25, 50, 75}), rProgress.aValues);
  EXPECT_EQ(1, rProgress.intFinishes);
  EXPECT_EQ(std::vector<std::string>{"The file '" + rFolder.Path("empty.bin") +
                                     "' is empty (0 bytes) and cannot be added to Zelto."},
            rMessages.Texts());

  // Cancel pressed during the second update: that entry is still analysed, the rest go.
  TAddList aMore;
  for (const char* szName : {"1.rom", "2.rom", "3.rom", "4.rom"}) {
    aMore.push_back(zelto::NewRawEntry(rFolder.Write(szName, TBytes(10, 2))));
  }
  // The argument counts updates from zero, so 1 is the update for 2.rom. The call returns false,
  // and 3.rom and 4.rom leave the list, so no unanalysed entry stays behind.
  TFakeProgress rCancelling(1);
  EXPECT_FALSE(zelto::AnalyzeFileList(aMore, rSettings, rMessages, rCancelling));
  ASSERT_EQ(2u, aMore.size());
  EXPECT_EQ("2.rom", zelto::EntryName(aMore[1].rZeltoCatEntry));
  EXPECT_TRUE(aMore[1].lAnalyzed);

  TAddList aEmpty;
  TFakeProgress rUnused;
  EXPECT_TRUE(zelto::AnalyzeFileList(aEmpty, rSettings, rMessages, rUnused));
  EXPECT_TRUE(rUnused.aStarts.empty());
}

TEST_F(TAnalysisFixture, FolderWalkTakesEveryFileBelowButDotNames) {
  rFolder.Write("drop/b.ssd", {1});
  rFolder.Write("drop/A.uef", {1});
  rFolder.Write("drop/sub/c.rom", {1});
  rFolder.Write("drop/.hidden", {1});
  rFolder.Write("drop/.git/config", {1});
  rFolder.Write("drop/sub/.cache/d.rom", {1});
#ifndef _WIN32  // Windows lets only administrators make symbolic links
  // The link points back at the folder being walked. Following it would add the same files again
  // or never end, so the count of 3 below also proves that it is left alone.
  std::filesystem::create_directory_symlink(rFolder.Path("drop"), rFolder.Path("drop/sub/loop"));
#endif

  TAddList aList;
  EXPECT_EQ(3u, zelto::AddPathToList(aList, rFolder.Path("drop") + "/", rMessages));
  std::vector<std::string> aPaths;
  for (const auto& r : aList) aPaths.push_back(r.strFilePath);
  // Name order, letters compared without regard to case.
  EXPECT_EQ((std::vector<std::string>{rFolder.Path("drop/A.uef"), rFolder.Path("drop/b.ssd"),
                                      rFolder.Path("drop/sub/c.rom")}),
            aPaths);
  for (const auto& r : aList) EXPECT_FALSE(r.lAnalyzed);

  // A file named directly is taken even when its name begins with "."; nothing else is.
  EXPECT_EQ(1u, zelto::AddPathToList(aList, rFolder.Path("drop/.hidden"), rMessages));
  EXPECT_EQ(0u, zelto::AddPathToList(aList, rFolder.Path("nothing-here"), rMessages));
  EXPECT_EQ(4u, aList.size());
  EXPECT_TRUE(rMessages.aShown.empty());

  // A relative path becomes a full one.
  const auto oldCwd = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is put back before the ASSERT below,
  // which could otherwise end the test with the folder still changed.
  std::filesystem::current_path(rFolder.Root());
  TAddList aRelative;
  EXPECT_EQ(1u, zelto::AddPathToList(aRelative, "drop/./sub/../b.ssd", rMessages));
  std::filesystem::current_path(oldCwd);
  ASSERT_EQ(1u, aRelative.size());
  EXPECT_EQ(rFolder.Path("drop/b.ssd"), aRelative[0].strFilePath);
}

// Cancel asked for during the walk ends it inside the folder, with what was found so far.
TEST_F(TAnalysisFixture, TheWalkEndsWhenCancelIsAskedFor) {
  for (const char* strName : {"drop/a", "drop/b", "drop/sub/c", "drop/sub/d", "drop/z"}) rFolder.Write(strName, {1});
  for (const int intCancelAt : {1, 2, 4, 6, 0}) {
    TAddList aList;
    int intAsked = 0;
    // The callback is asked before an item is taken, folders included. Cancelling at call 4, for
    // sub, keeps a and b; at call 6, for d, it keeps a, b and c; calls 1 and 2 come before the
    // first file is taken.
    const std::size_t intAdded = zelto::AddPathToList(aList, rFolder.Path("drop"), rMessages,
                                                      [&] { return ++intAsked >= intCancelAt && intCancelAt != 0; });
    // Asked for: drop, a, b, sub, c, d, z.
    const std::size_t intExpected = intCancelAt == 0 ? 5 : intCancelAt == 6 ? 3 : intCancelAt == 4 ? 2 : 0;
    EXPECT_EQ(intExpected, intAdded) << intCancelAt;
    EXPECT_EQ(intExpected, aList.size()) << intCancelAt;
    if (intCancelAt == 6) {
      EXPECT_EQ(rFolder.Path("drop/sub/c"), aList.back().strFilePath);
    }
  }
}

// A pipe or device is never opened: reading one could wait for ever. Each is named.
TEST_F(TAnalysisFixture, SpecialFilesAreNamedWithTheirReason) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs are POSIX";
#else
  rFolder.Write("drop/a.rom", {1});
  const std::string strInside = rFolder.Path("drop/pipe");
  const std::string strNamed = rFolder.Path("named-pipe");
  ASSERT_EQ(::mkfifo(strInside.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(strNamed.c_str(), 0600), 0);
  TAddList aList;
  // The pipe inside the folder is not counted but still gives a message. Named directly it does
  // the same, unlike a missing path, which adds nothing silently.
  EXPECT_EQ(1u, zelto::AddPathToList(aList, rFolder.Path("drop"), rMessages));
  EXPECT_EQ(0u, zelto::AddPathToList(aList, strNamed, rMessages));
  ASSERT_EQ(1u, aList.size());
  EXPECT_EQ(rFolder.Path("drop/a.rom"), aList[0].strFilePath);
  EXPECT_EQ((std::vector<std::string>{
                "The file '" + strInside + "' is not a regular file and cannot be added to Zelto.",
                "The file '" + strNamed + "' is not a regular file and cannot be added to Zelto.",
            }),
            rMessages.Texts());
#endif
}

// Only a file that could be a disc or tape is read here; a longer one is a tool at once.
TEST_F(TAnalysisFixture, AFileTooLongForAnyDiscOrTapeIsAToolUnread) {
  const std::string strPath = rFolder.Write("big.ssd", DFSSide("BIG", 800, 204800));
  // The start of the file is still a proper disc side with the title BIG; only the length, one
  // byte past the limit, decides. The name big.ssd shows that the title was not used.
  std::filesystem::resize_file(strPath, zelto::kMaxConvertedFileLength + 1);
  const TRZelto_RawCatalogueEntry r = Analyze(strPath);
  EXPECT_EQ(2, r.rZeltoCatEntry.intObjectMaintype);
  EXPECT_EQ("big.ssd", zelto::EntryName(r.rZeltoCatEntry));
  EXPECT_EQ(zelto::kMaxConvertedFileLength + 1, r.intFileLength);
  EXPECT_EQ(zelto::kMaxConvertedFileLength + 1, r.rZeltoCatEntry.intSizeInBytes);
}

TEST(RawCatalogueEntry, SizeOnZeltoFollowsTheSquashFlag) {
  TRZelto_RawCatalogueEntry r;
  r.rZeltoCatEntry.intObjectMaintype = 3;
  r.rZeltoCatEntry.intObjectSubtype = 1;
  r.intUseableDataLength = 102400;
  // Unsquashed, a one-sided disc takes a full side of 800 sectors of 256 bytes, 204800 bytes;
  // squashed, it takes its useable length.
  EXPECT_TRUE(zelto::SetSquashed(r, false));
  EXPECT_EQ(204800u, r.rZeltoCatEntry.intSizeInBytes);
  EXPECT_TRUE(zelto::SetSquashed(r, true));
  EXPECT_EQ(102400u, r.rZeltoCatEntry.intSizeInBytes);
  // Sides are never cut or padded as a whole: both ways the object keeps its length.
  r.lMoreThanOneSide = true;
  r.intUseableDataLength = 409600;
  EXPECT_TRUE(zelto::SetSquashed(r, false));
  EXPECT_EQ(409600u, r.rZeltoCatEntry.intSizeInBytes);
  r.rZeltoCatEntry.intObjectSubtype = 3;
  // 5 is a marker that no calculation here would give. For a tape SetSquashed returns false and
  // leaves the size untouched.
  r.rZeltoCatEntry.intSizeInBytes = 5;
  EXPECT_FALSE(zelto::SetSquashed(r, true));
  EXPECT_EQ(5u, r.rZeltoCatEntry.intSizeInBytes);
}

}  // namespace
