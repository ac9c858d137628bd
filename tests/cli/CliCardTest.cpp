// mkimage, format and info on card images.

#include <cstring>
#include <fstream>

#include "CliTestSupport.h"

namespace {

using CliCardTest = TCliTest;

// Reads in the machine's own byte order through memcpy, because the offset into the byte vector
// need not be aligned for a direct 32-bit read. There is no bounds check: the caller must know
// that intAt + 4 lies within the vector.
std::uint32_t U32(const std::vector<std::uint8_t>& a, std::size_t intAt) {
  std::uint32_t v;
  std::memcpy(&v, a.data() + intAt, 4);
  return v;
}

// Pins the layout byte by byte: an 8-byte signature, zeros up to 16, the entry count at 16, the
// usable size at 20, zeros to the end of the first 512-byte sector, 0xCC through the rest of the
// catalogue area and zeros above it.
TEST_F(CliCardTest, MkimageWritesAFormattedImage) {
  const TRRun r = Run({"mkimage", "card.img", "1M"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr, "");
  const std::vector<std::uint8_t> a = ReadFile("card.img");
  // Fatal on purpose: the indexing below runs up to fixed offsets and would read outside a shorter
  // vector.
  ASSERT_EQ(a.size(), 1048576u);
  EXPECT_EQ(std::string(a.begin(), a.begin() + 8), "ZeltoCat");
  for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(a[i], 0) << i;
  EXPECT_EQ(U32(a, 16), 0u);
  // The usable size is the image's size less 8,192 bytes: 1,048,576 - 8,192 = 1,040,384, which
  // info reports as 0xFE000.
  EXPECT_EQ(U32(a, 20), 1048576u - 8192u);
  for (std::size_t i = 24; i < 512; ++i) ASSERT_EQ(a[i], 0) << i;
  // The area ends at 102,400, which is 200 sectors. ASSERT stops at the first wrong byte, where
  // EXPECT could print one failure for each of about a hundred thousand.
  for (std::size_t i = 512; i < 102400; ++i) ASSERT_EQ(a[i], 0xCC) << i;
  for (std::size_t i = 102400; i < a.size(); ++i) ASSERT_EQ(a[i], 0) << i;
}

// One size argument with its expected outcome. intBytes counts only when intExit is 0; for a
// refused size the test looks for the absence of the file instead.
struct TRSizeCase {
  const char* strSize;
  int intExit;
  std::uint64_t intBytes;  // the file's size on success
  const char* strErr;
};

TEST_F(CliCardTest, MkimageSizes) {
  const TRSizeCase aCases[] = {
      {"110592", 0, 110592, ""},
      {"108K", 0, 110592, ""},
      {"2m", 0, 2097152, ""},
      {"1G", 0, 1073741824, ""},
      {"110080", 2, 0, "zelto mkimage: a card image needs at least 110592 bytes\nTry 'zelto mkimage --help'.\n"},
      {"110600", 2, 0,
       "zelto mkimage: the size must be a whole number of 512-byte sectors\nTry 'zelto mkimage --help'.\n"},
      {"1.5M", 2, 0,
       "zelto mkimage: '1.5M' is no size (bytes, or a number with K, M or G)\nTry 'zelto mkimage --help'.\n"},
      {"M", 2, 0, "zelto mkimage: 'M' is no size (bytes, or a number with K, M or G)\nTry 'zelto mkimage --help'.\n"},
      {"99999999999G", 2, 0,
       "zelto mkimage: '99999999999G' is no size (bytes, or a number with K, M or G)\nTry 'zelto mkimage --help'.\n"},
  };
  // Every case gets a file name of its own, since mkimage fails on a file that exists already.
  int intCard = 0;
  for (const TRSizeCase& c : aCases) {
    const std::string strFile = "c" + std::to_string(intCard++) + ".img";
    const TRRun r = Run({"mkimage", strFile, c.strSize});
    EXPECT_EQ(r.intExit, c.intExit) << c.strSize;
    EXPECT_EQ(r.strErr, c.strErr) << c.strSize;
    // A refused size must leave no file behind, not even an empty one.
    if (c.intExit == 0)
      EXPECT_EQ(std::filesystem::file_size(Path(strFile)), c.intBytes) << c.strSize;
    else
      EXPECT_FALSE(std::filesystem::exists(Path(strFile))) << c.strSize;
  }
}

TEST_F(CliCardTest, MkimageNeverReplacesAFile) {
  WriteSettings("[General]\nMMCDrive=\n");
  { std::ofstream(Path("precious.img")) << "keep me"; }
  // The arguments are valid, so this failure exits with 1; the malformed sizes above exit with 2
  // and point to --help.
  const TRRun r = Run({"mkimage", "precious.img", "1M"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "Could not create file 'precious.img'.\nFile exists\n");
  const std::vector<std::uint8_t> a = ReadFile("precious.img");
  EXPECT_EQ(std::string(a.begin(), a.end()), "keep me");
}

// The question goes to standard error in each of the three runs, whatever the answer, so
// strQuestion begins every expected text.
TEST_F(CliCardTest, FormatAsksAndWithoutAnAnswerChangesNothing) {
  MakeCard();
  AddObjects("card.img", {{2, 0, "Util", 1000}});
  const std::vector<std::uint8_t> aBefore = ReadFile("card.img");
  const std::string strQuestion =
      "You are about to format the MMC-card.\nThis will destroy ALL contents on the card.\n\n"
      "Do you really want to format the MMC-card?\n";

  // The run has no terminal, so the question is answered no and the reason is added. With --no the
  // answer is given, and that extra line is absent.
  TRRun r = Run({"-d", "card.img", "format"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, strQuestion + "(no terminal to ask: answered no; use --yes to confirm)\n");
  r = Run({"-d", "card.img", "format", "--no"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, strQuestion);
  // Compared after both refusals, so a write by either of them would show.
  EXPECT_EQ(ReadFile("card.img"), aBefore);

  // The options follow the command here and precede it above; both orders must work.
  r = Run({"format", "--yes", "-d", "card.img"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strErr, strQuestion + "The MMC-card is formatted and an empty catalogue has been written.\n");
  r = Run({"-d", "card.img", "ls"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strOut, "");
}

// An image of zeros has no signature, so ls refuses it and names the remedy, while format must
// accept the same card.
TEST_F(CliCardTest, FormatPreparesACardWithoutCatalogue) {
  { std::ofstream(Path("blank.img"), std::ios::binary) << std::string(1048576, '\0'); }
  TRRun r = Run({"-d", "blank.img", "ls"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "Error - The card in 'blank.img' holds no Zelto catalogue. 'zelto format' prepares it.\n");
  r = Run({"-y", "-d", "blank.img", "format"});
  EXPECT_EQ(r.intExit, 0);
  // The first letter of the signature that mkimage also writes.
  EXPECT_EQ(ReadFile("blank.img")[0], 'Z');
}

// Checks one card in both notations, then which setting or option decides between them.
TEST_F(CliCardTest, InfoInHexAndDecimal) {
  MakeCard();
  AddObjects("card.img", {{2, 0, "Util", 1000}, {3, 1, "GAMES.Elite", 204800}, {1, 2, "DFS226", 16384}});
  // Removing DFS226 without --permanent keeps its space taken: it counts as deleted with 0x4000
  // bytes and under no object class, and Used still includes it.
  ASSERT_EQ(Run({"-d", "card.img", "rm", "DFS226"}).intExit, 0);

  // Used is 0x36E00 = 224,768: the data take 1,024 + 204,800 + 16,384 bytes (Util's 1,000 rounded
  // up to whole sectors), each object has 512 bytes more in front of it, and 1,024 bytes lie below
  // the free block. Free is the usable size less that: 1,040,384 - 224,768 = 815,616.
  const std::vector<std::string> aHex = {
      "Physical size   : 0000100000 bytes",
      "Available size  : 0000100000 bytes",
      "Usable size     : 00000FE000 bytes",
      "Used            : 0000036E00 bytes",
      "Free            : 00000C7200 bytes",
      "",
      "Deleted objects :      1 (0000004000 bytes)",
      "Filing systems  :      0",
      "Tools           :      1",
      "Discs/tapes     :      1",
      "",
      "Free space map:",
      "        Address           Size",
      "  -------------  -------------",
      "     0000000400     00000C7200",
  };
  TRRun r = Run({"-d", "card.img", "info"});  // the settings' default is hex
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.OutLines(), aHex);

  const std::vector<std::string> aDec = {
      "Physical size   :     1,048,576 bytes",
      "Available size  :     1,048,576 bytes",
      "Usable size     :     1,040,384 bytes",
      "Used            :       224,768 bytes",
      "Free            :       815,616 bytes",
      "",
      "Deleted objects :      1 (16,384 bytes)",
      "Filing systems  :      0",
      "Tools           :      1",
      "Discs/tapes     :      1",
      "",
      "Free space map:",
      "        Address           Size",
      "  -------------  -------------",
      "          1,024        815,616",
  };
  r = Run({"-d", "card.img", "info", "--dec"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.OutLines(), aDec);

  // The settings now name the card, so -d can go, and make decimal the default; --hex on the
  // command line still wins over them.
  WriteSettings("[General]\nMMCDrive=card.img\nViewerShowNumbersInHex=0\n");
  EXPECT_EQ(Run({"info"}).OutLines(), aDec);
  EXPECT_EQ(Run({"info", "--hex"}).OutLines(), aHex);
  r = Run({"info", "--hex", "--dec"});
  EXPECT_EQ(r.intExit, 2);
  EXPECT_EQ(r.strErr, "zelto info: --hex and --dec exclude each other\nTry 'zelto info --help'.\n");
}

// A blank card is no error for info: it prints the two sizes that need no catalogue and exits with
// 0.
TEST_F(CliCardTest, InfoWithoutCatalogueShowsTheSizesOnly) {
  { std::ofstream(Path("blank.img"), std::ios::binary) << std::string(204800, '\0'); }
  const TRRun r = Run({"-d", "blank.img", "info", "--dec"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strOut, "Physical size   :       204,800 bytes\nAvailable size  :       204,800 bytes\n");
}

TEST_F(CliCardTest, DamagedCardIsRefused) {
  MakeCard();
  {
    // An entry count above what a catalogue can hold.
    std::fstream f(Path("card.img"), std::ios::in | std::ios::out | std::ios::binary);
    // Offset 16 holds the entry count, the field that the mkimage test reads with U32. The stream
    // closes with its block, so the bytes are in the file before zelto runs.
    f.seekp(16);
    const std::uint32_t intCount = 70000;
    f.write(reinterpret_cast<const char*>(&intCount), 4);
  }
  TRRun r = Run({"-d", "card.img", "ls"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_NE(r.strErr.find("Error - The catalogue of the card in 'card.img' is damaged"), std::string::npos) << r.strErr;
  // info still prints the two size lines but exits with 1, unlike on a blank card, where the same
  // two lines come with 0.
  r = Run({"-d", "card.img", "info"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.OutLines().size(), 2u);
}

TEST_F(CliCardTest, MissingDeviceOrDrive) {
  TRRun r = Run({"-d", "nothing.img", "ls"});
  EXPECT_EQ(r.intExit, 1);
#ifdef _WIN32
  // The reason is the system's own text, which differs between Windows versions and Wine.
  EXPECT_EQ(r.strErr.rfind("Error - Could not open device 'nothing.img'\n", 0), 0u) << r.strErr;
  // The text must be longer than the bare message with an empty second line, so some reason from
  // the system has to follow.
  EXPECT_GT(r.strErr.size(), std::string("Error - Could not open device 'nothing.img'\n\n").size()) << r.strErr;
#else
  EXPECT_EQ(r.strErr, "Error - Could not open device 'nothing.img'\nNo such file or directory\n");
#endif
  // Neither -d nor a drive in the settings names a card here, so the run fails before any device
  // is opened.
  r = Run({"ls"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "No card drive is configured. Name the card with -d DEVICE.\n");
}

}  // namespace
