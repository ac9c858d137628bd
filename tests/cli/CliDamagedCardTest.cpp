// ls, get, info and the writing commands on card images whose catalogue was damaged
// by hand: an entry inside the catalogue area, one beyond the usable size, two that
// overlap, and a header that announces more entries than a catalogue can hold.

#include <cstring>
#include <fstream>

#include "CliTestSupport.h"

namespace {

using TLines = std::vector<std::string>;

// The card's catalogue in card order: DFS226, Util, GAMES.Elite.
const std::string kDFS226 = " 1  2 00004000 000C7800 DFS226";
// The columns are the object's number, its type, its size, its card address and its name, with
// size and address in hex: 0x400 is 1,024 bytes at 0xFDC00.
const std::string kUtil = " 2  0 00000400 000FDC00 Util";
const std::string kElite = " 3  1 00032000 000CBA00 GAMES.Elite";
// Has to match the image that MakeCard produces; CutTheCardShort takes its new length from it.
constexpr std::uint32_t kCardSize = 1048576;

// The text that commands print when they load a card with damaged entries and carry on. strDamage
// comes without its full stop, which is added here.
std::string LoadWarning(const std::string& strDamage) {
  return "Warning - The card in 'card.img' is damaged: " + strDamage +
         ".\nIntact objects can be read, saved and backed up, but nothing will be written to the card. "
         "Back up the objects that can still be read.\n";
}

// The text with which a writing command gives up. It follows LoadWarning for the same damage,
// since the card is loaded before the write is refused.
std::string RefusalText(const std::string& strDamage) {
  return "Error - The card in 'card.img' is damaged: " + strDamage +
         ".\nNothing was written to it. Back up the objects that can still be read.\n";
}

// Holds a sound three-object card and the means to damage it. The damaging methods write to the
// image file directly, as zelto's own commands offer no way to make such a catalogue.
class CliDamagedCardTest : public TCliTest {
 public:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard();
    AddObjects("card.img", {{2, 0, "Util", 1024}, {3, 1, "GAMES.Elite", 204800}, {1, 2, "DFS226", 16384}});
    WriteSettings("[General]\nMMCDrive=card.img\n");
    // Fixes the order of the entries, because SetAddress picks its target by position: 0 is
    // DFS226, 1 is Util, 2 is GAMES.Elite. If the listing differs, the failed ASSERT keeps the
    // test body from running on wrong assumptions.
    ASSERT_EQ(Run({"ls"}).OutLines(), (TLines{kDFS226, kUtil, kElite}));
  }

  // Points the catalogue entry at position intIndex (card order) at another card address.
  void SetAddress(std::size_t intIndex, std::uint32_t intAddress) const {
    // Opened for reading and writing together, since opening an ofstream for output alone would
    // empty the image.
    std::fstream f(Path("card.img"), std::ios::in | std::ios::out | std::ios::binary);
    // The entries follow the 512-byte header, 64 bytes each, with the address 4 bytes into the
    // entry. For position 1 that is 512 + 64 + 4 = 580.
    f.seekp(static_cast<std::streamoff>(512 + 64 * intIndex + 4));
    f.write(reinterpret_cast<const char*>(&intAddress), 4);
  }
  // Changes only the count in the header, at offset 16; the entries themselves stay as they were.
  void SetEntryCount(std::uint32_t intCount) const {
    std::fstream f(Path("card.img"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(16);
    f.write(reinterpret_cast<const char*>(&intCount), 4);
  }
  // The card loses its last 512 bytes: Util, the highest object, runs past the usable area.
  void CutTheCardShort() const { std::filesystem::resize_file(Path("card.img"), kCardSize - 512); }

  // Reads the image as it is at the time of the call, damage included. The range must lie within
  // the file, as nothing checks it.
  std::vector<std::uint8_t> CardBytes(std::uint32_t intAt, std::uint32_t intCount) const {
    const std::vector<std::uint8_t> a = ReadFile("card.img");
    return {a.begin() + intAt, a.begin() + intAt + intCount};
  }
};

// One kind of damage, with the listing and the summary that zelto must give for it. The expected
// texts belong to the sound card from SetUp after exactly this one change.
struct TRDamageCase {
  const char* strCase;
  // A plain function pointer that receives the fixture, so the lambdas in Cases need no capture.
  // They reach the damaging methods through a reference to the base fixture, which works only
  // while those methods are public.
  void (*fnDamage)(const CliDamagedCardTest&);
  TLines aListing;
  std::string strSummary;  // what the store says of the first damaged entry
};

// Adds the table of damages and the loop over it, so that a test states its expectation once and
// has it checked against every kind.
class CliDamagedCardCases : public CliDamagedCardTest {
 public:
  // Each way of damaging the card, with its listing.
  static std::vector<TRDamageCase> Cases() {
    // Address 0x400 lies below 102,400, where the catalogue area ends. In the overlapping case
    // DFS226 covers 0xCBB00 to 0xCFB00, inside GAMES.Elite's 0xCBA00 to 0xFDA00; both entries are
    // then marked, while the summary names the first and counts the other.
    return {
        {"inside the catalogue area",
         [](const CliDamagedCardTest& t) { t.SetAddress(1, 0x400); },
         {kDFS226, " 2  0 00000400 00000400 Util  [damaged: lies inside the catalogue area]", kElite},
         "entry 1 (\"Util\") lies inside the catalogue area"},
        {"beyond the usable size",
         [](const CliDamagedCardTest& t) { t.CutTheCardShort(); },
         {kDFS226, kUtil + "  [damaged: ends beyond the usable size of the card]", kElite},
         "entry 1 (\"Util\") ends beyond the usable size of the card"},
        {"overlapping",
         [](const CliDamagedCardTest& t) { t.SetAddress(0, 0xCBB00); },
         {" 1  2 00004000 000CBB00 DFS226  [damaged: overlaps \"GAMES.Elite\"]", kUtil,
          kElite + "  [damaged: overlaps \"DFS226\"]"},
         "entry 0 (\"DFS226\") overlaps \"GAMES.Elite\" (and 1 more damaged entry)"},
    };
  }

  // Runs fnCheck on a fresh damaged card for every case.
  template <typename TCheck>
  void ForEachCase(TCheck fnCheck) {
    // Taken before any damage. Each pass writes this whole image back, which undoes a changed
    // address and also restores the length after CutTheCardShort.
    const std::vector<std::uint8_t> aSound = ReadFile("card.img");
    for (const TRDamageCase& c : Cases()) {
      SCOPED_TRACE(c.strCase);
      {
        // The stream is a temporary and closes at the end of the statement, so the sound image is
        // complete in the file before fnDamage changes it.
        std::ofstream(Path("card.img"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(aSound.data()), static_cast<std::streamsize>(aSound.size()));
      }
      c.fnDamage(*this);
      fnCheck(c);
    }
  }
};

// Damage is no failure for ls: it exits with 0, marks the entries on standard output and keeps the
// warning on standard error.
TEST_F(CliDamagedCardCases, LsMarksTheDamagedEntries) {
  ForEachCase([&](const TRDamageCase& c) {
    const TRRun r = Run({"ls"});
    EXPECT_EQ(r.intExit, 0);
    EXPECT_EQ(r.OutLines(), c.aListing);
    EXPECT_EQ(r.strErr, LoadWarning(c.strSummary));
  });
}

// The same cards make info exit with 1, although it prints its report. Only the start of the
// output is compared, since the figures differ from case to case.
TEST_F(CliDamagedCardCases, InfoShowsTheCardButFails) {
  ForEachCase([&](const TRDamageCase& c) {
    const TRRun r = Run({"info"});
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strOut.rfind("Physical size   : ", 0), 0u);
    EXPECT_EQ(r.strErr, LoadWarning(c.strSummary));
  });
}

TEST_F(CliDamagedCardCases, WritingCommandsAreRefusedAndChangeNothing) {
  { std::ofstream(Path("new.bin"), std::ios::binary) << std::string(300, 'n'); }
  // Each command would have work to do on a sound card: new.bin exists, the named objects are
  // there, and format already has its yes. So the damage is what stops them.
  const std::vector<TLines> aCommands = {
      {"add", "new.bin"},       {"rm", "GAMES.Elite"}, {"rm", "--permanent", "DFS226"},
      {"mv", "DFS226", "DFS2"}, {"--yes", "format"},   {"purge"},
      {"squash", "GAMES.Elite"}};
  ForEachCase([&](const TRDamageCase& c) {
    // Read after the damage was done, so it is the damaged card that must stay unchanged.
    const std::vector<std::uint8_t> aBefore = ReadFile("card.img");
    for (const TLines& aArgs : aCommands) {
      SCOPED_TRACE(aArgs.back());
      const TRRun r = Run(aArgs);
      EXPECT_EQ(r.intExit, 1);
      EXPECT_EQ(r.strOut, "");
      EXPECT_EQ(r.strErr, LoadWarning(c.strSummary) + RefusalText(c.strSummary));
      // Checked after each command rather than once at the end, so that the trace names the
      // command that wrote.
      EXPECT_TRUE(ReadFile("card.img") == aBefore);
    }
  });
}

TEST_F(CliDamagedCardTest, GetOfAnIntactObjectOnADamagedCardGivesItsBytes) {
  SetAddress(1, 0x400);
  const TRRun r = Run({"get", "DFS226"});
  EXPECT_EQ(r.intExit, 0);
  // An exact match: only the warning for the whole card appears, and none about DFS226, whose own
  // entry is sound.
  EXPECT_EQ(r.strErr, LoadWarning("entry 1 (\"Util\") lies inside the catalogue area"));
  EXPECT_EQ(ReadFile("DFS226.bin"), Pattern("DFS226", 16384));  // named as the window's save names it
}

// Util starts at 0xFDC00 and the usable area now ends at 0xFDE00, so 512 of its 1,024 bytes can be
// read. get saves those, warns and still exits with 0.
TEST_F(CliDamagedCardTest, GetOfATruncatedObjectGivesWhatTheCardHolds) {
  CutTheCardShort();
  TRRun r = Run({"get", "Util"});
  const std::string strWarning =
      "Warning - 'Util' is damaged (ends beyond the usable size of the card): only 512 of 1024 bytes could be read, "
      "so the saved file is incomplete.\n";
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strErr, LoadWarning("entry 1 (\"Util\") ends beyond the usable size of the card") + strWarning);
  const std::vector<std::uint8_t> aWhole = Pattern("Util", 1024);
  EXPECT_EQ(ReadFile("Util.bin"), std::vector<std::uint8_t>(aWhole.begin(), aWhole.begin() + 512));

  // Standard output gets the same bytes, the warning after them.
  r = Run({"get", "-o", "-", "Util"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strOut, std::string(aWhole.begin(), aWhole.begin() + 512));
  EXPECT_EQ(r.strErr, LoadWarning("entry 1 (\"Util\") ends beyond the usable size of the card") + strWarning);
}

// An entry that points to the wrong place still has a readable range, so get saves the full size
// from there and warns that the content may belong to another object.
TEST_F(CliDamagedCardTest, GetOfAMisplacedObjectGivesTheBytesItPointsAt) {
  struct {
    std::size_t intIndex;
    std::uint32_t intAddress;
    const char* strName;
    std::uint32_t intSize;
    const char* strWarning;
  } const aCases[] = {
      {1, 0x400, "Util", 1024,
       "Warning - 'Util' is damaged (lies inside the catalogue area): the saved file may hold bytes of another "
       "object.\n"},
      {0, 0xCBB00, "DFS226", 16384,
       "Warning - 'DFS226' is damaged (overlaps \"GAMES.Elite\"): the saved file may hold bytes of another "
       "object.\n"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strName);
    // The damage adds up: in the second pass Util still points to 0x400. The warning for the card
    // then differs between the passes, so only the end of the error text is compared.
    SetAddress(c.intIndex, c.intAddress);
    const TRRun r = Run({"get", "--force", c.strName});
    EXPECT_EQ(r.intExit, 0);
    // Guards the subtraction in the next line, which would wrap around if the text were shorter
    // than the expected warning.
    ASSERT_GE(r.strErr.size(), std::strlen(c.strWarning));
    EXPECT_EQ(r.strErr.substr(r.strErr.size() - std::strlen(c.strWarning)), c.strWarning);
    // The expected bytes come from the image at the damaged address rather than from Pattern, as
    // the object's own data lie elsewhere.
    EXPECT_EQ(ReadFile(c.strName + std::string(".bin")), CardBytes(c.intAddress, c.intSize));
  }
}

// A damaged object does not stop the backup: all three images are written and the exit code is 0.
// The warning for the object comes during the run, and a count of the doubtful images closes it.
TEST_F(CliDamagedCardTest, BackupSavesEveryObjectAndWarnsOfTheDamagedOne) {
  CutTheCardShort();
  const TRRun r = Run({"backup", "backup.txt"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strErr,
            LoadWarning("entry 1 (\"Util\") ends beyond the usable size of the card") +
                "Warning - 'Util' is damaged (ends beyond the usable size of the card): only 512 of 1024 bytes "
                "could be read, so the saved file is incomplete.\n"
                "Zelto successfully backed up.\n"
                "1 image comes from a damaged object: it may be incomplete or hold bytes of another object.\n");
  // Images in card address order: DFS226, GAMES.Elite, Util.
  EXPECT_EQ(ReadFile("backup/IMG00000.bin"), Pattern("DFS226", 16384));
  EXPECT_EQ(ReadFile("backup/IMG00001.bin"), Pattern("GAMES.Elite", 204800));
  const std::vector<std::uint8_t> aWhole = Pattern("Util", 1024);
  // The third image holds only the first 512 bytes of Util and is not filled up to 1,024.
  EXPECT_EQ(ReadFile("backup/IMG00002.bin"), std::vector<std::uint8_t>(aWhole.begin(), aWhole.begin() + 512));
}

TEST_F(CliDamagedCardTest, HexShowsOnlyWhatTheCardHolds) {
  CutTheCardShort();
  // The total asked for is more than Util's 1,024 bytes, so neither the option nor the object's
  // size limits the output, only the end of the card's usable area.
  const TRRun r = Run({"hex", "--total", "2048", "--row", "32", "Util"});
  EXPECT_EQ(r.intExit, 0);
  // 512 bytes in rows of 32, and no -EOF-: the object's end is not on the card.
  EXPECT_EQ(r.OutLines().size(), 16u);
  // The offset of the last row: 15 * 32 = 480 = 0x1E0.
  EXPECT_EQ(r.OutLines().back().substr(0, 4), "01E0");
}

// Unlike a card with single damaged entries, this one is not loaded at all: reading commands fail
// as well, with one error and no load warning. format is the exception, though it is refused when
// only some entries are damaged.
TEST_F(CliDamagedCardTest, ACountAboveWhatACatalogueHoldsIsRefusedButMayBeFormatted) {
  SetEntryCount(70000);
  const std::string strDamaged =
      "Error - The catalogue of the card in 'card.img' is damaged: it announces 70000 entries, more than 65535, so "
      "none of its entries can be trusted.\nThe card was not loaded.\n";
  const std::vector<std::uint8_t> aBefore = ReadFile("card.img");
  // The file for add exists, being the card image itself, so a missing input cannot be the reason
  // for the refusal.
  for (const TLines& aArgs : std::vector<TLines>{{"ls"}, {"get", "Util"}, {"rm", "Util"}, {"add", "card.img"}}) {
    SCOPED_TRACE(aArgs.front());
    const TRRun r = Run(aArgs);
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strOut, "");
    EXPECT_EQ(r.strErr, strDamaged);
  }
  EXPECT_TRUE(ReadFile("card.img") == aBefore);

  // Nothing on it can be read, so it may be formatted.
  const TRRun r = Run({"--yes", "format"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  // ls exits with 0 again, so format replaced the impossible count with one that can be loaded.
  EXPECT_EQ(Run({"ls"}).intExit, 0);
}

}  // namespace
