#pragma once
// The .inf file that keeps an Acorn file's name, addresses and lock beside a PC copy
// of it: "$.NAME LLLLLL EEEEEE SSSSSS [L] [CRC=XXXX]". Read in its common variants:
// with or without the directory, length, "L" or "Locked", with or without the CRC;
// further fields are passed over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelto {

struct TRInfFile {
  std::string strName;  // as written: "$.NAME" (a DFS file) or "NAME"
  std::uint32_t intLoad = 0;
  std::uint32_t intExec = 0;
  std::optional<std::uint32_t> intLength;
  bool lLocked = false;
  std::optional<std::uint16_t> intCRC;
};

// The text of a .inf file (one line, ending in a line feed). Addresses take six hex
// digits, or eight when they need them; the CRC is that of the file's bytes.
std::string InfText(const std::string& strName, std::uint32_t intLoad, std::uint32_t intExec, bool lLocked,
                    const std::vector<std::uint8_t>& aData);

// The first line of a .inf file; nothing when it holds no name and load address.
std::optional<TRInfFile> ParseInf(const std::string& strText);

// A DFS address from a .inf (18 bits: 0xFFFF1900 and 0xFF1900 both keep the high bits).
std::uint32_t DFSAddress(std::uint32_t intAddress);
// The address a .inf shows for a DFS file's 18-bit address: both high bits set give
// the I/O processor's 0xFFxxxx, as the catalogue listing shows it.
std::uint32_t InfAddress(std::uint32_t intDFSAddress);

}  // namespace zelto
