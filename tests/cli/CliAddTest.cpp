// zelto add: files and folders analysed and written to a card image.

#include <sys/stat.h>

#include <fstream>

#include "CliTestSupport.h"
#include "add/AddFixtures.h"

using namespace addfixtures;

namespace {

using TLines = std::vector<std::string>;

class CliAddTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard();  // 1 MiB: objects are stacked down from 0xFE000
    WriteSettings("[General]\nMMCDrive=card.img\n");
  }
};

TEST_F(CliAddTest, AddsAFolderAndPrintsEachObjectAsLsDoes) {
  Write("in/Acornsoft/Elite/Elite.ssd", DFSSide("ELITE", 800, 204800));
  Write("in/Acornsoft/Zalaga.uef", Gzip(UEFFile("Zalaga", {TapeBlock("ZALAGA", 300)})));
  Write("in/Disc Doctor.rom", TBytes(16384, 0xEA));
  Write("in/.hidden.rom", TBytes(10, 1));

  const TRRun r = Run({"add", "--guess-distributor", "in"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.OutLines(),
            (TLines{" 3  1 00032000 000CC000 Acornsoft.ELITE" +
                        From("in/Acornsoft/Elite/Elite.ssd", "DFS disc image, not squashed (a full side)"),
                    " 3  3 00000200 000CBC00 Acornsoft.Zalaga" +  // its 329 bytes of tape blocks
                        From("in/Acornsoft/Zalaga.uef", "tape image"),
                    " 2  0 00004000 000C7A00 DiscDoctor.rom" + From("in/Disc Doctor.rom", "tool, written whole")}));
  // Written and flushed: a new run reads them from the card.
  EXPECT_EQ(Run({"ls"}).OutLines(),
            (TLines{" 2  0 00004000 000C7A00 DiscDoctor.rom", " 3  1 00032000 000CC000 Acornsoft.ELITE",
                    " 3  3 00000200 000CBC00 Acornsoft.Zalaga"}));
  const std::vector<std::uint8_t> aCard = ReadFile("card.img");
  const TBytes aTape = TapeBlock("ZALAGA", 300);
  EXPECT_TRUE(std::equal(aTape.begin(), aTape.end(), aCard.begin() + 0xCBC00));
}

TEST_F(CliAddTest, SettingsGiveDefaultsAndOptionsChooseKindNameAndSquash) {
  Write("Discs/Elite.ssd", DFSSide("ELITE", 800, 204800));
  Write("rom.bin", TBytes(16384, 0x60));
  WriteSettings("[General]\nMMCDrive=card.img\nImportGuessDistributor=1\n");

  TRRun r = Run({"add", "--squash", "Discs/Elite.ssd"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines(),  // up to its last used sector, 9
            TLines{" 3  1 00000A00 000FD600 Discs.ELITE" + From("Discs/Elite.ssd", "DFS disc image, squashed")});

  r = Run({"add", "-t", "fs:86", "--name", "DFS245", "rom.bin"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines(),
            TLines{" 1 86 00004000 000F9400 DFS245" + From("rom.bin", "filing system ROM, written whole")});

  r = Run({"add", "--type", "tape", "rom.bin"});  // not a UEF: written as it is
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines(), TLines{" 3  3 00004000 000F5200 rom.bin" + From("rom.bin", "tape image")});
}

TEST_F(CliAddTest, OverwriteAsksAndObeysTheAnswer) {
  Write("old/rom.bin", TBytes(16384, 0x11));
  Write("new/rom.bin", TBytes(16384, 0x22));
  ASSERT_EQ(Run({"add", "old/rom.bin"}).intExit, 0);
  const std::string kQuestion =
      "The object 'rom.bin' will be overwritten.\n\nPress YES to overwrite this object or\n"
      "press NO to skip this object or\npress CANCEL to stop importing completely.\n";

  const std::vector<std::uint8_t> aBefore = ReadFile("card.img");
  TRRun r = Run({"--no", "add", "--overwrite", "--ask", "new/rom.bin"});
  EXPECT_EQ(r.intExit, 0);  // declining is no failure
  EXPECT_EQ(r.strErr, kQuestion);
  EXPECT_EQ(r.OutLines(), TLines{});
  EXPECT_EQ(ReadFile("card.img"), aBefore);

  r = Run({"--yes", "add", "--overwrite", "--ask", "new/rom.bin"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, kQuestion);
  EXPECT_EQ(r.OutLines(), TLines{" 2  0 00004000 000F5E00 rom.bin" + From("new/rom.bin", "tool, written whole")});
  EXPECT_EQ(Run({"ls"}).OutLines(), TLines{" 2  0 00004000 000F5E00 rom.bin"});
  EXPECT_EQ(ReadFile("card.img")[0xF5E00], 0x22);

  // Overwrite from the settings, without asking.
  WriteSettings("[General]\nMMCDrive=card.img\nImportOverwriteExisting=1\n");
  r = Run({"add", "old/rom.bin"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(Run({"ls"}).OutLines().size(), 1u);
}

TEST_F(CliAddTest, WrongUseAndUnusableFiles) {
  Write("a.rom", TBytes(100, 1));
  Write("b.rom", TBytes(100, 2));
  Write("empty.rom", {});
  const std::vector<std::uint8_t> aBefore = ReadFile("card.img");
  const struct {
    TLines aArgs;
    int intExit;
    std::string strErr;
  } aCases[] = {
      {{"add", "a.rom", "nothere.ssd"}, 1, "There is no file or folder 'nothere.ssd'.\n"},
      {{"add", "--squash", "--expand", "a.rom"},
       2,
       "zelto add: --squash and --expand exclude each other\nTry 'zelto add --help'.\n"},
      {{"add", "-t", "deleted", "a.rom"},
       2,
       "zelto add: unknown type 'deleted' (fs:CODE with a ROM code 1-11 or 81-91, tool, dfs, adfs or tape)\n"
       "Try 'zelto add --help'.\n"},
      {{"add", "-t", "fs:40", "a.rom"},
       2,
       "zelto add: unknown type 'fs:40' (fs:CODE with a ROM code 1-11 or 81-91, tool, dfs, adfs or tape)\n"
       "Try 'zelto add --help'.\n"},
      {{"add", "--name", "X", "a.rom", "b.rom"}, 1, "--name names one object, but there are 2.\n"},
      {{"add", "--name", "My Rom", "a.rom"},
       1,
       "The name 'My Rom' is not an object name: it must not be empty nor hold spaces, control characters or "
       "characters above 126.\n"},
      {{"add", "--name", "ROM\x7f", "a.rom"},
       1,
       "The name 'ROM?' is not an object name: it must not be empty nor hold spaces, control characters or "
       "characters above 126.\n"},
      {{"add", "empty.rom"},
       1,
       "The file '" + Path("empty.rom").string() +
           "' is empty (0 bytes) and cannot be added to Zelto.\n"
           "Nothing to add.\n"},
      {{"add"}, 2, "zelto add: "},
  };
  for (const auto& c : aCases) {
    const TRRun r = Run(c.aArgs);
    EXPECT_EQ(r.intExit, c.intExit) << c.aArgs.back();
    if (c.intExit == 2 && c.aArgs.size() == 1) {
      EXPECT_EQ(r.strErr.rfind(c.strErr, 0), 0u) << r.strErr;
    } else {
      EXPECT_EQ(r.strErr, c.strErr);
    }
    EXPECT_EQ(r.strOut, "");
  }
  EXPECT_EQ(ReadFile("card.img"), aBefore);

  // The usable files are added all the same; the exit status tells of the other.
  const TRRun r = Run({"add", "a.rom", "empty.rom"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.OutLines(), TLines{" 2  0 00000200 000FDE00 a.rom" + From("a.rom", "tool, written whole")});
  EXPECT_EQ(Run({"ls"}).OutLines(), TLines{" 2  0 00000200 000FDE00 a.rom"});
}

// Files that only look like discs become tools whole; a single side named .dsd or with
// stray bytes behind it is squashed or expanded as the one side it is.
TEST_F(CliAddTest, EachFileIsTakenForWhatItIs) {
  Write("tool16k.rom", RomWithACatalogueLikeHeader());
  Write("one.dsd", DFSSide("ONESIDE", 800, 204800, 21));
  Write("long.ssd", DFSSide("LONG", 400, 102656, 21));
  Write("padded.ssd", DFSSide("PADDED", 400, 204800, 21));
  TBytes aBroken = Gzip(UEFFile("X", {TapeBlock("X", 10)}));
  aBroken.resize(aBroken.size() - 12);
  Write("broken.uef", aBroken);

  TRRun r = Run({"add", "tool16k.rom", "one.dsd", "broken.uef"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.OutLines(),
            (TLines{" 2  0 00004000 000FA000 tool16k.rom" + From("tool16k.rom", "tool, written whole"),
                    " 3  1 00032000 000C7E00 ONESIDE" + From("one.dsd", "DFS disc image, not squashed (a full side)"),
                    " 2  0 00000200 000C7A00 broken.uef" + From("broken.uef", "tool, written whole")}));
  r = Run({"add", "--expand", "long.ssd"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines(),
            TLines{" 3  1 00032000 00095800 LONG" + From("long.ssd", "DFS disc image, not squashed (a full side)")});
  r = Run({"add", "--squash", "padded.ssd"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines(), TLines{" 3  1 00001600 00094000 PADDED" + From("padded.ssd", "DFS disc image, squashed")});
  r = Run({"cat", "LONG"});
  ASSERT_GE(r.OutLines().size(), 3u);
  EXPECT_EQ(r.OutLines()[2], "Sectors: 016/320");  // expanded to 800 sectors
}

TEST_F(CliAddTest, PipesAndDevicesAreNamedWithTheirReason) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and /dev/null are POSIX";
#else
  Write("in/a.rom", TBytes(100, 1));
  ASSERT_EQ(::mkfifo(Path("in/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  const std::string strNotRegular = "' is not a regular file and cannot be added to Zelto.\n";

  TRRun r = Run({"add", "pipe"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The file '" + Path("pipe").string() + strNotRegular + "Nothing to add.\n");
  r = Run({"add", "/dev/null"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The file '/dev/null" + strNotRegular + "Nothing to add.\n");
  // What was added is listed; the pipe was skipped, and the run says so and fails.
  r = Run({"add", "in"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The file '" + Path("in/pipe").string() + strNotRegular + "1 file was skipped.\n");
  EXPECT_EQ(r.OutLines(), TLines{" 2  0 00000200 000FDE00 a.rom" + From("in/a.rom", "tool, written whole")});
#endif
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELTO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELTO_SANITIZED 1
#endif
#endif

// With little memory: a file far larger than memory is never read whole, and a command
// that runs out of memory says so and fails instead of aborting.
TEST_F(CliAddTest, LittleMemoryNeverEndsInAnAbort) {
#ifdef ZELTO_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
#endif
#ifdef _WIN32
  GTEST_SKIP() << "the address space limit is a POSIX resource limit";
#endif
  { std::ofstream(Path("big.bin"), std::ios::binary).put(1); }
  std::filesystem::resize_file(Path("big.bin"), 3ull * 1024 * 1024 * 1024);  // sparse
  intAddressSpaceLimit = 1024ull * 1024 * 1024;
  TRRun r = Run({"add", "big.bin"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "Could not add 'big.bin' to Zelto - Zelto full?\n");
  EXPECT_EQ(r.strOut, "");

  // A card whose catalogue lists a 1.5 GiB tape: listing it needs the whole tape in memory.
  intAddressSpaceLimit = 0;
  MakeCard("large.img", "2G");
  {
    std::fstream card(Path("large.img"), std::ios::in | std::ios::out | std::ios::binary);
    const std::uint32_t aHeader[2] = {1, 0x100000 - 512};  // one entry; the free pointer
    card.seekp(16);
    card.write(reinterpret_cast<const char*>(aHeader), sizeof aHeader);
    TRZelto_CatalogueEntry rEntry{};
    rEntry.intObjectMaintype = 3;
    rEntry.intObjectSubtype = 3;
    rEntry.intMMCAddress = 0x100000;
    rEntry.intSizeInBytes = 0x60000000;
    zelto::SetEntryName(rEntry, "HUGE");
    card.seekp(512);
    card.write(reinterpret_cast<const char*>(&rEntry), sizeof rEntry);
  }
  intAddressSpaceLimit = 1024ull * 1024 * 1024;
  r = Run({"-d", "large.img", "cat", "HUGE"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "zelto: there is not enough memory to finish the command.\n");
}

// The card image's own disk fills up: the failed write is named, the card is not
// called full, nothing is listed as added, and the exit status says it failed.
TEST_F(CliAddTest, APCDiskThatFillsUpIsNamedAndNothingIsListedAsAdded) {
#ifdef _WIN32
  GTEST_SKIP() << "the file size limit is a POSIX resource limit";
#endif
  // More than one piece of a bulk transfer, so it is written during the add.
  ASSERT_EQ(Run({"mkimage", "big.img", "16M"}).intExit, 0);
  Write("big.rom", TBytes(9 * 1024 * 1024, 0x5A));
  intFileSizeLimit = 512 * 1024;  // the object goes above this, near the card's end
  const TRRun r = Run({"-d", "big.img", "add", "big.rom"});
  intFileSizeLimit = 0;
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr,
            "Error - Could not write to device 'big.img'\nFile too large\nCould not add 'big.rom' to Zelto.\n"
            "Error - Could not write to device 'big.img'\nFile too large\n"
            "Error - The changes could not be written to the card in 'big.img'.\n");
  EXPECT_EQ(Run({"-d", "big.img", "ls"}).strOut, "");

  // An object that one piece takes whole fails only when the card is written at the end:
  // it is not listed as added either.
  Write("small.rom", TBytes(3000, 0x5A));
  intFileSizeLimit = 512 * 1024;
  const TRRun rSmall = Run({"add", "small.rom"});
  intFileSizeLimit = 0;
  EXPECT_EQ(rSmall.intExit, 1);
  EXPECT_EQ(rSmall.strOut, "");
  EXPECT_EQ(rSmall.strErr,
            "Error - Could not write to device 'card.img'\nFile too large\n"
            "Error - The changes could not be written to the card in 'card.img'.\n");
  EXPECT_EQ(Run({"ls"}).strOut, "");
}

}  // namespace
