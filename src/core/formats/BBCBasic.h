#pragma once
// Tokenised BBC BASIC (the 6502 BASIC II to IV dialect) listed as text the way the
// computer's LIST shows it with LISTO 0: each line number right-aligned in five
// places, then the line with its keywords spelt out. Line-number references (token
// 0x8D) become numbers; strings, REM and DATA lines keep their bytes. Bytes that would
// act on a screen (control codes, teletext codes 128 to 255 inside strings and
// remarks) are shown as "|" escapes in the computer's own *KEY notation: "|A" for
// code 1, "|!" before a code with bit 7 set, "|?" for 127.

#include <cstdint>
#include <string>
#include <vector>

namespace zelto {

// True when the bytes form a BASIC program: lines "0D hi lo len ..." with lengths of
// at least 4 that reach the end marker "0D FF" inside the bytes.
bool IsBBCBasic(const std::vector<std::uint8_t>& aBytes);

// The listing, one text per line; empty when the bytes are not a BASIC program.
std::vector<std::string> ListBBCBasic(const std::vector<std::uint8_t>& aBytes);

// The keyword of a token byte (0x80 to 0xFF); empty for 0x8D, which is no keyword.
const char* BasicKeyword(std::uint8_t intToken);

}  // namespace zelto
