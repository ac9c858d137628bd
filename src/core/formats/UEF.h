#pragma once
// Acorn tape images: a UEF container (header and typed chunks) or a plain sequence of
// tape blocks, the form in which a tape object lies on the card. Either yields the
// list of files on the tape and the plain block sequence. Every read is bounded by the
// buffer; what runs past its end, or cannot be turned into tape blocks, is left out
// and described in aNotes().

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bytes the whole tape block at p takes of intAvailable, or 0 when none starts there.
std::size_t TapeBlockLength(const std::uint8_t* p, std::size_t intAvailable);
// The flag byte of the whole tape block at p (bit 7: the file's last block).
std::uint8_t TapeBlockFlag(const std::uint8_t* p, std::size_t intLength);

// One file found on the tape.
// What a UEF file starts with ("UEF File!" and its zero byte, 10 bytes), and the
// chunk that holds one tape block as it was recorded: the reader and the writer
// of the emulator hand-off share them.
inline constexpr char kUEFSignature[] = "UEF File!";
inline constexpr std::uint16_t kUEFChunkImplicitData = 0x0100;

struct TTapeCatEntry {
  std::string strFilename;          // from block 0 of the file
  bool bolLocked = false;           // bit 0 of block 0's flag
  std::uint32_t intFilelength = 0;  // sum of the data lengths of the blocks credited to it
  std::uint32_t intAddressLoad = 0;
  std::uint32_t intAddressExec = 0;
  bool bolLastBlockRead = false;  // bit 7 of the flag of the latest block credited to it
};
using PTapeCatEntry = TTapeCatEntry*;

class TUEF {
 public:
  TUEF() = default;
  virtual ~TUEF() = default;

  // Parses intTotalImgSize bytes at pBuffer. True only for a UEF container whose
  // signature matched; a plain block sequence gives false but still fills the
  // catalogue and the block stream. A gzip stream is not unpacked here (see
  // GzipInflate.h): it gives false and nothing else.
  bool FetchUEF(const std::uint8_t* pBuffer, std::size_t intTotalImgSize);
  bool FetchUEF(const std::vector<std::uint8_t>& aImage) { return FetchUEF(aImage.data(), aImage.size()); }

  // A plain block sequence handed over in pieces, for a tape too long to hold whole:
  // only the catalogue and the notes are kept, not the block stream. Each piece goes
  // to FeedTapeBlocks in order (at most one block's bytes wait for the next piece);
  // FinishTapeBlocks ends the sequence. The catalogue is the one FetchUEF would give.
  void FeedTapeBlocks(const std::uint8_t* pPiece, std::size_t intSize);
  void FinishTapeBlocks();

  // Copies the block stream into pBuffer, which holds intTapeimgSize() bytes. Always true.
  bool FetchUseabledata(std::uint8_t* pBuffer) const;
  const std::vector<std::uint8_t>& aUseableData() const { return strmUseableData; }

  // The entry at intIndx, or nullptr when intIndx is not below the number of entries.
  const TTapeCatEntry* GetUEFCatEntry(std::size_t intIndx) const;
  const std::vector<TTapeCatEntry>& aCatalogue() const { return FaCatalogue; }

  bool lValidUEF() const { return FbolIsUEF; }
  const std::string& strUEFCreator() const { return FstrUEFCreator; }
  const std::string& strUEFTitle() const { return FstrUEFTitle; }
  const std::string& strUEFVersion() const { return FstrUEFVersion; }
  // Number of catalogue entries (held to 65535).
  std::uint16_t intNofFiles() const;
  // Length of the block stream.
  std::int32_t intTapeimgSize() const;

  // One line for each piece of the image that was left out: data that cannot be turned
  // into tape blocks, a block that runs past the end of its chunk, a truncated image.
  const std::vector<std::string>& aNotes() const { return FaNotes; }
  // Tape data chunks of a container whose bytes were left out of the block stream, in
  // whole or in part (the card holds only standard tape blocks), and those bytes.
  std::uint64_t intChunksLeftOut() const { return FintChunksLeftOut; }
  std::uint64_t intBytesLeftOut() const { return FintBytesLeftOut; }

 private:
  bool FetchUEFChunks(const std::uint8_t* pBuffer, std::size_t intSize);
  void FetchTapeBlocks(const std::uint8_t* pBuffer, std::size_t intSize);
  void FetchTapeData(const std::uint8_t* pBody, std::size_t intSize, std::size_t intChunkOffset);
  // Credits the block at pBlock to rEntry and appends it to the block stream; returns
  // the bytes it took. With lAtChunkEnd a block of data length 0 may lack its data check
  // value when it ends the available bytes; the stream gets it with a zero one.
  std::size_t ReadTapeBlock(const std::uint8_t* pBlock, std::size_t intAvailable, TTapeCatEntry& rEntry,
                            bool lAtChunkEnd = false);

  bool FbolIsUEF = false;
  std::string FstrUEFCreator;
  std::string FstrUEFTitle;
  std::string FstrUEFVersion;
  std::vector<TTapeCatEntry> FaCatalogue;
  std::vector<std::uint8_t> strmUseableData;
  std::vector<std::string> FaNotes;
  // The container's entry that blocks are credited to; none before the first.
  bool FlEntryStarted = false;
  // Fed pieces: the bytes of an unfinished block, where they start, the file being read.
  bool FlKeepBlockStream = true;
  bool FlFedSequenceEnded = false;
  std::vector<std::uint8_t> FaFedBytes;
  std::size_t FintFedOffset = 0;
  TTapeCatEntry FrFedEntry;
  std::uint64_t FintChunksLeftOut = 0;
  std::uint64_t FintBytesLeftOut = 0;
  void LeaveOut(std::size_t intBytes);
};
