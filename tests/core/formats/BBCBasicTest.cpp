// BBC BASIC listed as LIST shows it, from programs tokenised by hand.

#include <gtest/gtest.h>

#include "core/formats/BBCBasic.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// A line as BASIC stores it: 0D, number high and low, length, then its bytes.
TBytes Line(unsigned intNumber, const TBytes& aBody) {
  // The length byte counts the four header bytes too, so a body may have at most 251 bytes before
  // the sum overflows.
  TBytes a{0x0D, static_cast<std::uint8_t>(intNumber >> 8), static_cast<std::uint8_t>(intNumber & 0xFF),
           static_cast<std::uint8_t>(aBody.size() + 4)};
  a.insert(a.end(), aBody.begin(), aBody.end());
  return a;
}

// Text bytes.
TBytes T(const std::string& str) { return TBytes(str.begin(), str.end()); }

// A line-number reference as the tokeniser stores it after 0x8D.
TBytes LineRef(unsigned intNumber) {
  // The top two bits of both number bytes are packed into the first byte, and the XOR and OR keep
  // all three between 0x40 and 0x7F, clear of 0x0D and of tokens. 1000 is 0x03E8 and becomes 8D 64
  // 68 43.
  const unsigned lo = intNumber & 0xFF, hi = intNumber >> 8;
  return {0x8D, static_cast<std::uint8_t>((((lo & 0xC0) >> 2) | ((hi & 0xC0) >> 4)) ^ 0x54),
          static_cast<std::uint8_t>((lo & 0x3F) | 0x40), static_cast<std::uint8_t>((hi & 0x3F) | 0x40)};
}

TBytes Cat(std::initializer_list<TBytes> a) {
  TBytes r;
  for (const TBytes& x : a) r.insert(r.end(), x.begin(), x.end());
  return r;
}

TBytes Program(std::initializer_list<TBytes> aLines) {
  TBytes a = Cat(aLines);
  // The end marker is a line start whose number would have 0xFF as its high byte.
  a.push_back(0x0D);
  a.push_back(0xFF);
  return a;
}

TEST(BBCBasicTest, ListsAsTheComputerDoes) {
  // Numbers are right-aligned in five columns with no space added. Inside strings and after REM or
  // DATA a token byte is not expanded but shown in escaped form: 0xF1 is |! for bit 7 and then q,
  // and 0x81 is |!|A.
  const TBytes aProgram = Program({
      Line(10, Cat({T(" "), {0xF1}, T(" \"HELLO\";"), {0xBD}, T("(65)")})),
      Line(20, Cat({T(" "), {0xE7}, T(" X%>3 "), {0x8C}, T(" "), LineRef(1000), T(" "), {0x8B}, T(" "), {0xF2}, T("go")})),
      Line(30, Cat({{0xF4}, T(" PRINT "), {0x81}, T("red"), {0x07}})),
      Line(40, Cat({T(" "), {0xDC}, T(" 1,"), {0xF1}, T(",\"A\"")})),
      Line(50, Cat({T(" A$=\""), {0x82}, T("GREEN "), {0xF1}, T("\"+"), {0xC3}, T("X:"), {0xD1}, T("=0:T="), {0x91}})),
      Line(1000, Cat({{0xE3}, T(" I="), {0xA3}, T(" "), {0xB8}, T(" "), {0xB9}, T(":"), {0xED}, T(":"), {0xE5}, LineRef(20)})),
      Line(32767, Cat({{0xE0}})),
  });
  ASSERT_TRUE(zelto::IsBBCBasic(aProgram));
  const std::vector<std::string> aExpected = {
      "   10 PRINT \"HELLO\";CHR$(65)",
      "   20 IF X%>3 THEN 1000 ELSE PROCgo",
      "   30REM PRINT |!|Ared|G",
      "   40 DATA 1,|!q,\"A\"",
      "   50 A$=\"|!|BGREEN |!q\"+STR$X:TIME=0:T=TIME",
      " 1000FOR I=FALSE TO TRUE:NEXT:GOTO20",
      "32767END",
  };
  EXPECT_EQ(zelto::ListBBCBasic(aProgram), aExpected);
}

TEST(BBCBasicTest, TokensAtTheEdgesOfTheTable) {
  // PTR appears twice because such keywords have a second token 0x40 higher for assignment, 0x8F
  // and 0xCF.
  const std::vector<std::pair<std::uint8_t, std::string>> aCases = {
      {0x80, "AND"},    {0x8B, "ELSE"},   {0x8F, "PTR"},    {0x90, "PAGE"},     {0xA7, "INSTR("}, {0xBF, "INKEY$"},
      {0xC0, "LEFT$("}, {0xC4, "STRING$("}, {0xC6, "AUTO"}, {0xCC, "RENUMBER"}, {0xCF, "PTR"},    {0xD3, "HIMEM"},
      {0xD4, "SOUND"},  {0xDE, "DIM"},    {0xE2, "ENVELOPE"}, {0xEF, "VDU"},    {0xF7, "RESTORE"}, {0xFF, "OSCLI"}};
  for (const auto& [intToken, strKeyword] : aCases) EXPECT_EQ(zelto::BasicKeyword(intToken), strKeyword) << int{intToken};
  // 0x8D introduces a line number and has no keyword, which gives an empty string and not a null
  // pointer.
  EXPECT_STREQ(zelto::BasicKeyword(0x8D), "");
}

TEST(BBCBasicTest, RecognisedByStructureNotByName) {
  const TBytes aGood = Program({Line(10, T(" P."))});
  EXPECT_TRUE(zelto::IsBBCBasic(aGood));
  EXPECT_TRUE(zelto::IsBBCBasic(TBytes{0x0D, 0xFF}));  // NEW program
  TBytes aTruncated = aGood;
  // Only the final 0xFF goes, so every line is still intact but the end marker is incomplete.
  aTruncated.pop_back();
  EXPECT_FALSE(zelto::IsBBCBasic(aTruncated));
  EXPECT_FALSE(zelto::IsBBCBasic(TBytes{0x0D, 0x00, 0x0A, 0x03, 0x0D, 0xFF}));  // a length below 4
  EXPECT_FALSE(zelto::IsBBCBasic(T("10 PRINT \"HELLO\"\n")));
  EXPECT_TRUE(zelto::ListBBCBasic(T("plain text")).empty());
}

}  // namespace
