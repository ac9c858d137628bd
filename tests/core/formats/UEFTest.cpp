/*
 * Feeds tape images built by the fixtures to TUEF and checks the catalogue, the kept block stream
 * and the notes. Three shared blocks form two files, ALPHA and B, and most cases wrap, cut or
 * reorder them. An image is read either as a bare run of blocks or as a container of chunks;
 * FetchUEF returns true for the container only, so false does not mean that no file was found.
 * Both ways lead to the same catalogue and stream, which is why one helper checks them.
 */
#include "core/formats/UEF.h"

#include <gtest/gtest.h>

#include "formats/FormatFixtures.h"

using namespace fixtures;

namespace {

// File A in two blocks, file B (locked) in one.
const TBytes kBlockA0 = MakeTapeBlock("ALPHA", 0xFFFF1900, 0xFFFF801F, 0, DataOf(256, 1), 0x00);
// Flag 0x80 ends the file, so ALPHA is complete only once this block has been read.
const TBytes kBlockA1 = MakeTapeBlock("ALPHA", 0xFFFF1900, 0xFFFF801F, 1, DataOf(17, 2), 0x80);
// Flag 0x81 is last block plus locked. The block is 1 + 40 + 23 = 64 bytes long, a number that the
// byte positions in the expected notes below rest on.
const TBytes kBlockB0 = MakeTapeBlock("B", 0x00003000, 0x00003100, 0, DataOf(40, 3), 0x81);
const TBytes kPlainTape = Concat({kBlockA0, kBlockA1, kBlockB0});

// What a catalogue entry must show. The length is the sum of the data bytes over the file's
// blocks, without headers or check values.
struct TExpectedFile {
  std::string strName;
  bool lLocked;
  std::uint32_t intLength;
  std::uint32_t intLoad;
  std::uint32_t intExec;
};

// A failing ASSERT leaves only this helper, not the test that called it, so the checks after the
// call still run.
void ExpectFiles(const TUEF& objTape, const std::vector<TExpectedFile>& aExpected) {
  // The count comes first: with a different number of entries, the loop would compare the wrong
  // pairs.
  ASSERT_EQ(objTape.intNofFiles(), aExpected.size());
  for (std::size_t i = 0; i < aExpected.size(); ++i) {
    const TTapeCatEntry* p = objTape.GetUEFCatEntry(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->strFilename, aExpected[i].strName) << i;
    EXPECT_EQ(p->bolLocked, aExpected[i].lLocked) << i;
    EXPECT_EQ(p->intFilelength, aExpected[i].intLength) << i;
    EXPECT_EQ(p->intAddressLoad, aExpected[i].intLoad) << i;
    EXPECT_EQ(p->intAddressExec, aExpected[i].intExec) << i;
  }
}

// The sum 256 + 17 = 273 is the data of both ALPHA blocks. Tests that expect a different order or
// a single file pick entries from here by index.
const std::vector<TExpectedFile> kFilesAB = {{"ALPHA", false, 256 + 17, 0xFFFF1900, 0xFFFF801F},
                                             {"B", true, 40, 0x3000, 0x3100}};

// The chunks in which a UEF writer puts kPlainTape: tone, dummy byte, tone, one block per chunk.
TBytes ContainerChunks(std::uint16_t intDataChunk, TBytes (*fnBody)(const TBytes&)) {
  TBytes a;
  for (const TBytes* pBlock : {&kBlockA0, &kBlockA1, &kBlockB0}) {
    // Only the first block of a file gets a tone and a dummy byte; kBlockA1 goes on with ALPHA and
    // must join the open entry. The dummy byte passes through fnBody too, because it has to be
    // framed like the other data of its chunk type.
    if (pBlock != &kBlockA1)
      a = Concat({a, Chunk(0x0110, {0xDC, 0x05}), Chunk(intDataChunk, fnBody({0xAA})), Chunk(0x0110, {0x58, 0x02})});
    a = Concat({a, Chunk(intDataChunk, fnBody(*pBlock)), Chunk(0x0112, {0x10, 0x00})});
  }
  return a;
}

TBytes AsIs(const TBytes& a) { return a; }
TBytes AsExplicitBits(const TBytes& a) { return ExplicitBitsBody(a, 3); }
TBytes As8N1(const TBytes& a) { return DefinedFormatBody(8, 'N', 1, a); }
// The parity bit adds to the framing only; the bytes that come out must equal those of the 8N1
// form.
TBytes As8E1(const TBytes& a) { return DefinedFormatBody(8, 'E', 1, a); }

}  // namespace

// ---- plain block sequences ----

TEST(UEF, PlainSequenceListsFinishedFilesAndKeepsEveryBlock) {
  TUEF objTape;
  // A bare run of blocks is no container, so the result is false although both files are found.
  EXPECT_FALSE(objTape.FetchUEF(kPlainTape));
  EXPECT_FALSE(objTape.lValidUEF());
  ExpectFiles(objTape, kFilesAB);
  EXPECT_EQ(objTape.aUseableData(), kPlainTape);
  EXPECT_EQ(objTape.intTapeimgSize(), static_cast<std::int32_t>(kPlainTape.size()));
  EXPECT_TRUE(objTape.GetUEFCatEntry(0)->bolLastBlockRead);
  // Valid indexes are 0 and 1; an index equal to the count gives null.
  EXPECT_EQ(objTape.GetUEFCatEntry(2), nullptr);
  EXPECT_TRUE(objTape.aNotes().empty());
}

TEST(UEF, UnfinishedLastFileIsNotListedButItsBlocksAreKept) {
  // kBlockA0 has flag 0x00 and no block follows it, so ALPHA never ends. The catalogue holds B
  // alone, yet the stream size counts both blocks.
  const TBytes aTape = Concat({kBlockB0, kBlockA0});
  TUEF objTape;
  objTape.FetchUEF(aTape);
  ExpectFiles(objTape, {kFilesAB[1]});
  EXPECT_EQ(objTape.intTapeimgSize(), static_cast<std::int32_t>(aTape.size()));
}

TEST(UEF, LaterBlocksNeverChangeNameOrAddresses) {
  // The first block fixes name, lock and addresses. The others differ in each of these, and only
  // their data counts: 10 + 11 + 12 = 33 bytes. The flag 0x80 of the third one closes the file.
  const TBytes aTape = Concat({MakeTapeBlock("FIRST", 0x1000, 0x2000, 0, DataOf(10, 0), 0x01),
                               MakeTapeBlock("OTHER", 0x5000, 0x6000, 1, DataOf(11, 0), 0x00),
                               MakeTapeBlock("THIRD", 0x7000, 0x8000, 2, DataOf(12, 0), 0x80)});
  TUEF objTape;
  objTape.FetchUEF(aTape);
  ExpectFiles(objTape, {{"FIRST", true, 33, 0x1000, 0x2000}});
}

TEST(UEF, BlockLengthFollowsNameAndDataLength) {
  const struct {
    std::string strName;
    std::size_t intData;
  } aCases[] = {{"", 0}, {"A", 0}, {"TENLETTERS", 0}, {"NAME", 256}};
  for (const auto& c : aCases) {
    // The cases cover the shortest and longest names and both ends of the data length. For "NAME"
    // with 256 bytes the block is 4 + 256 + 23 = 283 bytes.
    const TBytes aBlock = MakeTapeBlock(c.strName, 0, 0, 0, DataOf(c.intData, 9), 0x80);
    ASSERT_EQ(aBlock.size(), c.strName.size() + c.intData + 23);
    TUEF objTape;
    // B directly behind is the probe: if the computed length were off by one byte, the scan would
    // not land on B's 0x2A.
    objTape.FetchUEF(Concat({aBlock, kBlockB0}));
    ASSERT_EQ(objTape.intNofFiles(), 2u) << c.strName;
    EXPECT_EQ(objTape.GetUEFCatEntry(0)->strFilename, c.strName);
    EXPECT_EQ(objTape.GetUEFCatEntry(1)->strFilename, "B") << "the next block is found right behind";
  }
}

TEST(UEF, TenCharacterNameSkipsOneByteWhateverItHolds) {
  TBytes aBlock = MakeTapeBlock("ABCDEFGHIJ", 0x1234, 0x5678, 0, DataOf(5, 0), 0x80);
  // Index 11 is 1 for the 0x2A plus 10 for the name, where a shorter name would have its closing
  // zero. Reading until a zero would give an eleventh letter and shift each later field.
  aBlock[11] = 'K';  // the byte after ten characters is skipped, not read as a name
  TUEF objTape;
  objTape.FetchUEF(aBlock);
  ExpectFiles(objTape, {{"ABCDEFGHIJ", false, 5, 0x1234, 0x5678}});
}

TEST(UEF, PlainBlockRunningPastTheEndIsLeftOut) {
  // kBlockA0 is 5 + 256 + 23 = 284 bytes long. The cuts end it in the check value, in the data
  // and, with 280 gone, four bytes in, before the length field is reached. Each must give the same
  // note, placed at 64, the length of B in front.
  for (std::size_t intCut : {1u, 2u, 30u, 60u, 280u}) {
    TBytes aTape = Concat({kBlockB0, kBlockA0});
    aTape.resize(aTape.size() - intCut);
    TUEF objTape;
    objTape.FetchUEF(aTape);
    ExpectFiles(objTape, {kFilesAB[1]});
    EXPECT_EQ(objTape.aUseableData(), kBlockB0) << intCut;
    EXPECT_EQ(objTape.aNotes(),
              std::vector<std::string>{"The tape block at byte 64 runs past the end of the image; it is left out."});
  }
}

TEST(UEF, ScanStopsAtTheFirstByteThatIsNoBlock) {
  TUEF objTape;
  // The scan does not search for the next 0x2A. The second B is whole, but the zero byte in front
  // of it keeps it from being reached.
  objTape.FetchUEF(Concat({kBlockB0, {0x00}, kBlockB0}));
  EXPECT_EQ(objTape.intNofFiles(), 1u);
  EXPECT_EQ(objTape.aUseableData(), kBlockB0);
}

TEST(UEF, NeitherContainerNorBlocksGivesNothing) {
  // The inputs are no bytes, the start of a gzip stream, a signature cut after three letters and a
  // run without any 0x2A.
  for (const TBytes& a : {TBytes{}, TBytes{0x1F, 0x8B, 0x08, 0x00}, TBytes{'U', 'E', 'F'}, TBytes(100, 0x41)}) {
    TUEF objTape;
    EXPECT_FALSE(objTape.FetchUEF(a));
    EXPECT_EQ(objTape.intNofFiles(), 0u);
    EXPECT_EQ(objTape.intTapeimgSize(), 0);
  }
}

TEST(UEF, FetchUseabledataCopiesTheStream) {
  TUEF objTape;
  objTape.FetchUEF(kPlainTape);
  // FetchUseabledata gets a bare pointer and no size, so the buffer must be made intTapeimgSize
  // bytes long beforehand.
  TBytes aCopy(static_cast<std::size_t>(objTape.intTapeimgSize()), 0);
  EXPECT_TRUE(objTape.FetchUseabledata(aCopy.data()));
  EXPECT_EQ(aCopy, kPlainTape);
}

// ---- containers ----

TEST(UEF, ContainerHeaderTextsAndVersion) {
  // The signature counts in any mix of capitals. Of two creator texts or two titles the later one
  // stays, and the version 0 and 10 is written as "0.10", not as a decimal fraction.
  const TBytes aImage =
      Concat({UEFHeader(10, 0, "uef FILE!"), Chunk(0x0000, TextBody("First")), Chunk(0x0009, {'T', 'i', 't', 'l', 'e'}),
              Chunk(0x0000, TextBody("MakeUEF 2.4")), Chunk(0x0009, TextBody("Elite\0junk"))});
  TUEF objTape;
  EXPECT_TRUE(objTape.FetchUEF(aImage));
  EXPECT_TRUE(objTape.lValidUEF());
  EXPECT_EQ(objTape.strUEFVersion(), "0.10");
  EXPECT_EQ(objTape.strUEFCreator(), "MakeUEF 2.4");
  EXPECT_EQ(objTape.strUEFTitle(), "Elite");
  EXPECT_EQ(objTape.intNofFiles(), 0u);
}

TEST(UEF, ContainerWithImplicitDataChunksGivesThePlainSequence) {
  TUEF objTape;
  EXPECT_TRUE(objTape.FetchUEF(Concat({UEFHeader(), ContainerChunks(0x0100, AsIs)})));
  ExpectFiles(objTape, kFilesAB);
  EXPECT_EQ(objTape.aUseableData(), kPlainTape);
  EXPECT_TRUE(objTape.aNotes().empty());
}

TEST(UEF, DummyByteChunkStartsAnEntryThatFollowingBlocksJoin) {
  // The second and third dummy bytes stand next to each other, so the entry opened by the second
  // gets no block. It is still counted, which makes three entries for two files.
  const TBytes aImage = Concat({UEFHeader(), Chunk(0x0100, {0xAA}), Chunk(0x0100, kBlockA0), Chunk(0x0100, kBlockA1),
                                Chunk(0x0100, {0xAA}), Chunk(0x0100, {0xAA}), Chunk(0x0100, kBlockB0)});
  TUEF objTape;
  objTape.FetchUEF(aImage);
  ASSERT_EQ(objTape.intNofFiles(), 3u);
  EXPECT_EQ(objTape.GetUEFCatEntry(0)->intFilelength, 273u);
  EXPECT_EQ(objTape.GetUEFCatEntry(1)->strFilename, "") << "an entry that no block joined stays empty";
  EXPECT_EQ(objTape.GetUEFCatEntry(2)->strFilename, "B");
}

TEST(UEF, BlocksWithoutAnOpenEntryStartOne) {
  // No dummy-byte chunks at all (the dummy byte sits in carrier chunks 0x0111): blocks before
  // the first entry, and the blocks of each file after a finished one, begin a new entry.
  TBytes aImage = UEFHeader();
  for (const TBytes* p : {&kBlockA0, &kBlockA1, &kBlockB0}) {
    // ALPHA's second block joins the first because flag 0x00 left the entry open; B gets its own
    // because flag 0x80 closed ALPHA.
    aImage = Concat({aImage, Chunk(0x0111, {0xDC, 0x05, 0x58, 0x02}), Chunk(0x0100, *p)});
  }
  TUEF objTape;
  EXPECT_TRUE(objTape.FetchUEF(aImage));
  ExpectFiles(objTape, kFilesAB);
  EXPECT_EQ(objTape.aUseableData(), kPlainTape);
}

TEST(UEF, SeveralBlocksInOneChunkAreAllRead) {
  TUEF objTape;
  // The chunk borders carry no meaning for files: the reader goes on from block to block until the
  // chunk is used up.
  objTape.FetchUEF(Concat({UEFHeader(), Chunk(0x0100, kPlainTape)}));
  ExpectFiles(objTape, kFilesAB);
  EXPECT_EQ(objTape.aUseableData(), kPlainTape);
}

TEST(UEF, OtherChunksAreSkippedByTheirLength) {
  TBytes aImage = UEFHeader();
  const std::uint16_t aIds[] = {0x0001, 0x0003, 0x0005, 0x0101, 0x0110, 0x0111, 0x0112, 0x0113,
                                0x0114, 0x0115, 0x0116, 0x0117, 0x0120, 0x0200, 0x0400, 0xFF00};
  // The body begins with two 0x2A bytes, so a chunk wrongly taken for data would look like the
  // start of a block, and one skipped by a wrong length would upset the chunks behind it.
  for (std::uint16_t intId : aIds) aImage = Concat({aImage, Chunk(intId, {0x2A, 0x2A, 0x00, 0x01, 0xAA})});
  // The chunk without a body moves the scan by its six header bytes only. The files are listed in
  // tape order, here B before ALPHA.
  aImage =
      Concat({aImage, Chunk(0x0100, kBlockB0), Chunk(0x0116, {}), Chunk(0x0100, kBlockA0), Chunk(0x0100, kBlockA1)});
  TUEF objTape;
  EXPECT_TRUE(objTape.FetchUEF(aImage));
  ExpectFiles(objTape, {kFilesAB[1], kFilesAB[0]});
}

TEST(UEF, EndChunkEndsTheImage) {
  // Six zero bytes read as a chunk header with id 0x0000 and length 0. That ends the scan, so the
  // whole ALPHA block behind it is not seen.
  const TBytes aImage = Concat({UEFHeader(), Chunk(0x0100, kBlockB0), TBytes(6, 0), Chunk(0x0100, kBlockA0)});
  TUEF objTape;
  objTape.FetchUEF(aImage);
  EXPECT_EQ(objTape.intNofFiles(), 1u);
  EXPECT_EQ(objTape.aUseableData(), kBlockB0);
}

TEST(UEF, TruncatedChunksEndTheScanWithANote) {
  // The signature and version take 12 bytes, the chunk header 6 and block B 64, so the tail of
  // each case starts at byte 82.
  const TBytes aGood = Concat({UEFHeader(), Chunk(0x0100, kBlockB0)});
  // The tails are half a chunk header, a body one byte short and the lengths 0xFFFFFFFF and
  // 0x80000000. The last two would turn negative in a signed 32-bit number or could wrap when
  // added to a 32-bit position, and then pass a careless end check.
  const struct {
    TBytes aTail;
    std::string strNote;
  } aCases[] = {
      {TBytes{0x00, 0x01, 0x20}, "The image ends inside the chunk header at byte 82."},
      {[] {
         TBytes a = Chunk(0x0100, kBlockA0);
         a.pop_back();
         return a;
       }(),
       "Chunk 0x0100 at byte 82 runs past the end of the image; it and the rest are left out."},
      {TBytes{0x10, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
       "Chunk 0x0110 at byte 82 runs past the end of the image; it and the rest are left out."},
      {TBytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 'x'},
       "Chunk 0x0000 at byte 82 runs past the end of the image; it and the rest are left out."},
  };
  for (const auto& c : aCases) {
    TUEF objTape;
    // Damage behind the header does not change the kind of image: the result stays true and what
    // came before is kept.
    EXPECT_TRUE(objTape.FetchUEF(Concat({aGood, c.aTail})));
    ExpectFiles(objTape, {kFilesAB[1]});
    EXPECT_EQ(objTape.aUseableData(), kBlockB0);
    EXPECT_EQ(objTape.aNotes(), std::vector<std::string>{c.strNote});
  }
}

TEST(UEF, BlockRunningPastItsChunkIsLeftOut) {
  TBytes aShort = kBlockA0;
  // The chunk length is taken from the shortened body, so the chunk itself is whole and only the
  // block inside it is too long. The scan can therefore go on with the next chunk and find B.
  aShort.resize(aShort.size() - 5);
  const TBytes aImage = Concat({UEFHeader(), Chunk(0x0100, aShort), Chunk(0x0100, kBlockB0)});
  TUEF objTape;
  objTape.FetchUEF(aImage);
  ExpectFiles(objTape, {kFilesAB[1]});
  EXPECT_EQ(objTape.aUseableData(), kBlockB0);
  EXPECT_EQ(objTape.aNotes(),
            std::vector<std::string>{
                "A tape block in the chunk at byte 12 runs past the end of that chunk; it is left out."});
}

TEST(UEF, ContainerTooShortForItsHeader) {
  // Bytes missing from the signature count as its terminating zero.
  for (std::size_t intSize : {9u, 10u, 11u, 12u}) {
    TBytes a = UEFHeader(5, 0);
    a.resize(intSize);
    TUEF objTape;
    EXPECT_TRUE(objTape.FetchUEF(a)) << intSize;
    // Twelve bytes are nine letters, a zero and two version bytes. With 11 bytes one of the two is
    // missing, and no half version is shown.
    EXPECT_EQ(objTape.strUEFVersion(), intSize == 12 ? "0.5" : "") << intSize;
  }
}

// ---- data chunks other than 0x0100 ----

TEST(UEF, ExplicitAndDefinedFormatChunksGiveTheSameBlocks) {
  // Id 0x0104 stands here twice because the format bytes in its body, not the id, say whether a
  // parity bit has to be dropped.
  const struct {
    std::uint16_t intId;
    TBytes (*fnBody)(const TBytes&);
  } aCases[] = {{0x0102, AsExplicitBits}, {0x0104, As8N1}, {0x0104, As8E1}};
  for (const auto& c : aCases) {
    TUEF objTape;
    EXPECT_TRUE(objTape.FetchUEF(Concat({UEFHeader(), ContainerChunks(c.intId, c.fnBody)})));
    ExpectFiles(objTape, kFilesAB);
    EXPECT_EQ(objTape.aUseableData(), kPlainTape) << c.intId;
    EXPECT_TRUE(objTape.aNotes().empty());
  }
}

TEST(UEF, ExplicitBitsUseOnlyTheBitsTheFirstByteLeaves) {
  TBytes aBody = ExplicitBitsBody(kBlockB0);
  // Behind the frames: four idle 1 bits, then four 0 bits that the first byte marks unused.
  // Were they read, they would open a frame that never ends.
  aBody.push_back(0x0F);
  // The first byte counts the unused bits at the end, so 4 more of them hide the four 0 bits of
  // 0x0F. Bits are taken from the low end, which puts the 1 bits first.
  aBody[0] = static_cast<std::uint8_t>(aBody[0] + 4);
  TUEF objTape;
  objTape.FetchUEF(Concat({UEFHeader(), Chunk(0x0102, aBody)}));
  ExpectFiles(objTape, {kFilesAB[1]});
  EXPECT_TRUE(objTape.aNotes().empty());
}

TEST(UEF, UnconvertibleDataIsLeftOutWithANote) {
  TBytes aBadFrame = ExplicitBitsBody(kBlockA0);
  // A frame is ten bits: start, eight data, stop. The stop bit is bit 9, which lies behind the
  // count byte in body byte 1 + 9 / 8 = 2 at bit 9 % 8 = 1, so the mask clears 0x02.
  aBadFrame[1 + 9 / 8] = static_cast<std::uint8_t>(aBadFrame[1 + 9 / 8] & ~(1 << (9 % 8)));  // first stop bit 0
  TBytes aCutFrame = ExplicitBitsBody({0x2A});
  // One more unused bit leaves nine bits of a ten-bit frame.
  aCutFrame[0] = static_cast<std::uint8_t>(aCutFrame[0] + 1);  // the stop bit is not part of the chunk
  // Broken framing spoils the whole chunk, while 7-bit data and a body without its third format
  // byte are turned down before any byte is converted. Each reason has its own note.
  const struct {
    TBytes aChunk;
    std::string strNote;
  } aCases[] = {
      {Chunk(0x0102, aBadFrame), "Chunk 0x0102 at byte 12 does not hold whole framed bytes; its data is left out."},
      {Chunk(0x0102, aCutFrame), "Chunk 0x0102 at byte 12 does not hold whole framed bytes; its data is left out."},
      {Chunk(0x0104, DefinedFormatBody(7, 'E', 1, kBlockA0)),
       "Chunk 0x0104 at byte 12 holds 7-bit data, which cannot be turned into tape blocks; it is left out."},
      {Chunk(0x0104, {8, 'N'}),
       "Chunk 0x0104 at byte 12 holds no data format, which cannot be turned into tape blocks; it is left out."},
  };
  for (const auto& c : aCases) {
    TUEF objTape;
    // B follows in a good chunk to show that a chunk left out does not stop the scan.
    EXPECT_TRUE(objTape.FetchUEF(Concat({UEFHeader(), c.aChunk, Chunk(0x0100, kBlockB0)})));
    ExpectFiles(objTape, {kFilesAB[1]});
    EXPECT_EQ(objTape.aUseableData(), kBlockB0);
    EXPECT_EQ(objTape.aNotes(), std::vector<std::string>{c.strNote});
  }
}

TEST(UEF, EmptyDataChunksChangeNothing) {
  TUEF objTape;
  // The body {8, 0xFF} marks its eight bits as unused, and {8, 'N', 1} is a format without data.
  // Both hold zero bytes, which is valid and gives no note.
  objTape.FetchUEF(Concat({UEFHeader(), Chunk(0x0100, {}), Chunk(0x0102, {}), Chunk(0x0102, {8, 0xFF}),
                           Chunk(0x0104, {8, 'N', 1}), Chunk(0x0100, kBlockB0)}));
  ExpectFiles(objTape, {kFilesAB[1]});
  EXPECT_TRUE(objTape.aNotes().empty());
}

namespace {

// A file's last block of data length 0 as real tapes hold it: no data check value, so
// n + 21 bytes that end exactly with its chunk.
TBytes ZeroLengthBlockWithoutCheckValue(const std::string& strName, std::uint16_t intBlock, std::uint8_t intFlag) {
  TBytes a = MakeTapeBlock(strName, 0xFFFF1900, 0xFFFF801F, intBlock, {}, intFlag);
  // MakeTapeBlock gives n + 23 bytes; dropping the last two takes off the data check value.
  a.resize(a.size() - 2);
  return a;
}

}  // namespace

TEST(UEF, AZeroLengthBlockWithoutCheckValueEndsItsFile) {
  const TBytes aLast = ZeroLengthBlockWithoutCheckValue("ALPHA", 1, 0x80);
  ASSERT_EQ(aLast.size(), 5u + 21);
  const TBytes aImage = Concat({UEFHeader(), Chunk(0x0100, kBlockA0), Chunk(0x0100, aLast), Chunk(0x0100, kBlockB0)});
  TUEF objTape;
  EXPECT_TRUE(objTape.FetchUEF(aImage));
  // The closing block adds nothing to the length, which stays 256, but without it ALPHA would not
  // be listed.
  const std::vector<TExpectedFile> aFiles = {{"ALPHA", false, 256, 0xFFFF1900, 0xFFFF801F}, kFilesAB[1]};
  ExpectFiles(objTape, aFiles);
  EXPECT_TRUE(objTape.aNotes().empty());
  // On the card the block has a zero check value: n + 23 bytes, as every block there.
  const TBytes aStored = Concat({aLast, TBytes{0, 0}});
  // The stream is 2 bytes longer here than the data on the tape. Without them, a reader of the
  // bare sequence would take B's first two bytes for the check value.
  EXPECT_EQ(objTape.aUseableData(), Concat({kBlockA0, aStored, kBlockB0}));

  // The block sequence reads back as the same files.
  TUEF objCard;
  // Reading the stored stream again must give the same stream, so a second pass adds no more
  // bytes.
  EXPECT_FALSE(objCard.FetchUEF(objTape.aUseableData()));
  ExpectFiles(objCard, aFiles);
  EXPECT_EQ(objCard.aUseableData(), objTape.aUseableData());
}

TEST(UEF, AZeroLengthBlockWithoutCheckValueIsWholeOnlyAtTheEndOfItsChunk) {
  const TBytes aLast = ZeroLengthBlockWithoutCheckValue("A", 0, 0x80);
  // With one byte behind it in the chunk, it is neither whole block nor followed by one.
  const TBytes aImage = Concat({UEFHeader(), Chunk(0x0100, Concat({aLast, TBytes{0x2A}})), Chunk(0x0100, kBlockB0)});
  TUEF objTape;
  objTape.FetchUEF(aImage);
  // For the name "A" the short form is 22 bytes and the full form 24. The chunk holds 23, which
  // fits neither, so the block is dropped and B is still read from its own chunk.
  ExpectFiles(objTape, {kFilesAB[1]});
  EXPECT_EQ(objTape.aUseableData(), kBlockB0);
  // In a plain block sequence every block has its check value: the short one runs into the next.
  TUEF objPlain;
  // The 22 bytes stand alone here, so the end of the image is also the end of the block, and even
  // then the short form is not accepted.
  objPlain.FetchUEF(Concat({aLast}));
  EXPECT_EQ(objPlain.intTapeimgSize(), 0);
}
