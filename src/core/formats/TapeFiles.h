#pragma once
// The files of a tape object (a plain sequence of Acorn tape blocks, as the card holds
// tapes): each file's data read back, files built from PC bytes in standard 256-byte
// blocks with their header and data check values, files appended and deleted. Pure
// logic over bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace zelto {

// The check value the Acorn tape system computes (CRC-16, polynomial 0x1021, start 0),
// stored high byte first behind a block's header and its data; the .inf CRC is the
// same over a file's bytes.
std::uint16_t AcornCRC(const std::uint8_t* p, std::size_t intCount);
inline std::uint16_t AcornCRC(const std::vector<std::uint8_t>& a) { return AcornCRC(a.data(), a.size()); }

struct TRTapeFile {
  std::string strName;  // up to 10 characters
  std::uint32_t intLoad = 0;
  std::uint32_t intExec = 0;
  bool lLocked = false;
  std::size_t intFirstBlock = 0;  // byte offset of its first block in the tape
  std::size_t intEndBlock = 0;    // byte offset behind its last block
  std::vector<std::uint8_t> aData;
};

// The finished files of the tape, in tape order (as the tape catalogue lists them),
// each with the data of its blocks in order. Blocks of an unfinished last file are
// left out.
std::vector<TRTapeFile> ReadTapeFiles(const std::vector<std::uint8_t>& aTape);

// The blocks of one file: 256 data bytes each (the last shorter, an empty file one
// empty block), numbered from 0, the last flagged, check values computed.
std::vector<std::uint8_t> BuildTapeFile(const std::string& strName, std::uint32_t intLoad, std::uint32_t intExec,
                                        bool lLocked, const std::vector<std::uint8_t>& aData);

// The tape without the blocks of its intIndex-th file.
std::vector<std::uint8_t> DeleteTapeFile(const std::vector<std::uint8_t>& aTape, std::size_t intIndex);

// A tape file name from a PC name: the last extension dropped, control characters and
// spaces as "_", at most 10 characters.
std::string CleanTapeName(const std::string& strPCName);

}  // namespace zelto
