/*
 * Checks and lists tokenised BASIC held in a byte buffer. EndOfProgram walks the chain of lines by
 * their length bytes, and both the check and the listing rest on that walk. ListBBCBasic returns
 * nothing unless the check passes, then steps through the same chain without testing the headers
 * again. Within a line it copies a byte through Shown, decodes a line number or looks up a
 * keyword.
 */
#include "core/formats/BBCBasic.h"

#include <array>
#include <cstdio>

namespace zelto {
namespace {

// The keywords of tokens 0x80 to 0xFF. 0xCF to 0xD3 are the statement forms of
// PTR, PAGE, TIME, LOMEM and HIMEM; 0xCE is BASIC IV's EDIT.
constexpr std::array<const char*, 128> kKeywords = {
    "AND",    "DIV",     "EOR",      "MOD",     "OR",       "ERROR",   "LINE",     "OFF",      // 80
    "STEP",   "SPC",     "TAB(",     "ELSE",    "THEN",     "",        "OPENIN",   "PTR",      // 88
    "PAGE",   "TIME",    "LOMEM",    "HIMEM",   "ABS",      "ACS",     "ADVAL",    "ASC",      // 90
    "ASN",    "ATN",     "BGET",     "COS",     "COUNT",    "DEG",     "ERL",      "ERR",      // 98
    "EVAL",   "EXP",     "EXT",      "FALSE",   "FN",       "GET",     "INKEY",    "INSTR(",   // A0
    "INT",    "LEN",     "LN",       "LOG",     "NOT",      "OPENUP",  "OPENOUT",  "PI",       // A8
    "POINT(", "POS",     "RAD",      "RND",     "SGN",      "SIN",     "SQR",      "TAN",      // B0
    "TO",     "TRUE",    "USR",      "VAL",     "VPOS",     "CHR$",    "GET$",     "INKEY$",   // B8
    "LEFT$(", "MID$(",   "RIGHT$(",  "STR$",    "STRING$(", "EOF",     "AUTO",     "DELETE",   // C0
    "LOAD",   "LIST",    "NEW",      "OLD",     "RENUMBER", "SAVE",    "EDIT",     "PTR",      // C8
    "PAGE",   "TIME",    "LOMEM",    "HIMEM",   "SOUND",    "BPUT",    "CALL",     "CHAIN",    // D0
    "CLEAR",  "CLOSE",   "CLG",      "CLS",     "DATA",     "DEF",     "DIM",      "DRAW",     // D8
    "END",    "ENDPROC", "ENVELOPE", "FOR",     "GOSUB",    "GOTO",    "GCOL",     "IF",       // E0
    "INPUT",  "LET",     "LOCAL",    "MODE",    "MOVE",     "NEXT",    "ON",       "VDU",      // E8
    "PLOT",   "PRINT",   "PROC",     "READ",    "REM",      "REPEAT",  "REPORT",   "RESTORE",  // F0
    "RETURN", "RUN",     "STOP",     "COLOUR",  "TRACE",    "UNTIL",   "WIDTH",    "OSCLI",    // F8
};

constexpr std::uint8_t kLineNumberToken = 0x8D;
constexpr std::uint8_t kRemToken = 0xF4;
constexpr std::uint8_t kDataToken = 0xDC;

// A byte as text that cannot act on a screen.
std::string Shown(std::uint8_t b) {
  std::string str;
  // Bit 7 is dealt with first and the remaining seven bits follow the rules below: 0x81 becomes
  // "|!|A", 0xC1 becomes "|!A".
  if (b >= 0x80) {
    str = "|!";
    b = static_cast<std::uint8_t>(b & 0x7F);
  }
  if (b < 32) return str + "|" + static_cast<char>('@' + b);
  if (b == 127) return str + "|?";
  return str + static_cast<char>(b);
}

// Where the program's end marker lies, or the size when the lines never reach one.
std::size_t EndOfProgram(const std::vector<std::uint8_t>& a) {
  std::size_t intPos = 0;
  while (intPos + 1 < a.size() && a[intPos] == 0x0D) {
    if (a[intPos + 1] == 0xFF) return intPos;
    // The length byte counts the four header bytes too, so 0 would hold the walk in place and 1 to
    // 3 would land it inside the same header. Returning the size marks the chain as broken.
    if (intPos + 3 >= a.size() || a[intPos + 3] < 4) return a.size();
    intPos += a[intPos + 3];
  }
  return a.size();
}

}  // namespace

const char* BasicKeyword(std::uint8_t intToken) { return intToken < 0x80 ? "" : kKeywords[intToken - 0x80]; }

bool IsBBCBasic(const std::vector<std::uint8_t>& aBytes) {
  // A broken chain gives the size itself, so a position inside the bytes is what proves the end
  // marker was reached.
  return aBytes.size() >= 2 && aBytes[0] == 0x0D && EndOfProgram(aBytes) < aBytes.size();
}

std::vector<std::string> ListBBCBasic(const std::vector<std::uint8_t>& a) {
  std::vector<std::string> aLines;
  if (!IsBBCBasic(a)) return aLines;
  const std::size_t intEnd = EndOfProgram(a);
  for (std::size_t intPos = 0; intPos < intEnd; intPos += a[intPos + 3]) {
    char strNumber[8];
    std::snprintf(strNumber, sizeof strNumber, "%5u", static_cast<unsigned>(a[intPos + 1] << 8 | a[intPos + 2]));
    std::string strLine = strNumber;
    const std::size_t intLineEnd = std::min(intPos + a[intPos + 3], intEnd);
    // Both flags start afresh on each line, so an unclosed quote does not spill into the next one.
    bool lQuoted = false;
    bool lLiteral = false;  // the rest of the line after REM or DATA
    for (std::size_t i = intPos + 4; i < intLineEnd; ++i) {
      const std::uint8_t b = a[i];
      // Bytes from 0x80 up count as tokens outside strings and before any REM or DATA; elsewhere
      // they are shown as characters.
      if (lLiteral || lQuoted || b < 0x80) {
        if (b == '"' && !lLiteral) lQuoted = !lQuoted;
        strLine += Shown(b);
      } else if (b == kLineNumberToken && i + 3 < intLineEnd) {
        const std::uint8_t b1 = a[i + 1];
        const unsigned intLow = ((b1 << 2) & 0xC0) ^ a[i + 2];
        const unsigned intHigh = ((b1 << 4) & 0xC0) ^ a[i + 3];
        strLine += std::to_string(intHigh << 8 | intLow);
        i += 3;
      } else {
        strLine += BasicKeyword(b);
        if (b == kRemToken || b == kDataToken) lLiteral = true;
      }
    }
    aLines.push_back(strLine);
  }
  return aLines;
}

}  // namespace zelto
