#include "core/update/UpdateCheck.h"

#include <array>
#include <charconv>
#include <limits>

namespace zelto {

namespace {

// The parts of a version, four of them; a part that is not a plain decimal
// number counts 0, and one too large for 64 bits counts as the largest.
std::array<std::uint64_t, 4> VersionParts(std::string_view strVersion) {
  std::array<std::uint64_t, 4> aParts{};
  for (std::uint64_t& intPart : aParts) {
    const std::size_t intDot = strVersion.find('.');
    const std::string_view strPart = strVersion.substr(0, intDot);
    strVersion = intDot == std::string_view::npos ? std::string_view() : strVersion.substr(intDot + 1);
    const auto [pEnd, ec] = std::from_chars(strPart.data(), strPart.data() + strPart.size(), intPart);
    if (ec == std::errc::result_out_of_range && pEnd == strPart.data() + strPart.size())
      intPart = std::numeric_limits<std::uint64_t>::max();
    else if (ec != std::errc() || pEnd != strPart.data() + strPart.size())
      intPart = 0;
  }
  return aParts;
}

std::string PercentEncoded(const std::string& strValue) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string strOut;
  for (const unsigned char c : strValue) {
    const bool lPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_' || c == '~';
    if (lPlain) {
      strOut += static_cast<char>(c);
    } else {
      strOut += '%';
      strOut += kHex[c >> 4];
      strOut += kHex[c & 15];
    }
  }
  return strOut;
}

}  // namespace

int CompareVersions(std::string_view strA, std::string_view strB) {
  const std::array<std::uint64_t, 4> aA = VersionParts(strA);
  const std::array<std::uint64_t, 4> aB = VersionParts(strB);
  for (std::size_t i = 0; i < aA.size(); ++i)
    if (aA[i] != aB[i]) return aA[i] < aB[i] ? -1 : 1;
  return 0;
}

std::string UpdateRequestAddress(const std::string& strServer, const std::string& strAppName,
                                 const std::string& strVersion) {
  if (strServer.empty()) return {};
  std::string strBase = strServer.find("://") == std::string::npos ? "https://" + strServer : strServer;
  while (!strBase.empty() && strBase.back() == '/') strBase.pop_back();
  return strBase + "/updateZeltoExplorer.xml?appname=" + PercentEncoded(strAppName) +
         "&version=" + PercentEncoded(strVersion);
}

std::vector<std::string> UpdateCheckOpeningLines(const std::string& strAppName, const std::string& strVersion) {
  return {"You are using " + strAppName + " version " + strVersion + ".", "Contacting website..."};
}

TRUpdateReport UpdateCheckResult(const std::string& strOwnVersion, const TRUpdateDocument& rDocument) {
  TRUpdateReport rReport;
  if (!rDocument.lLoaded || rDocument.strCurrentVersion.empty()) {
    rReport.aLines = {"ERROR: Website not found!", "Connection closed."};
    return rReport;
  }
  rReport.aLines.push_back("Website found...");
  if (CompareVersions(strOwnVersion, rDocument.strCurrentVersion) < 0) {
    rReport.aLines.push_back("A new version (" + rDocument.strCurrentVersion + ", released " +
                             rDocument.strReleaseDate + ") is available!");
    rReport.lNewerFound = true;
  } else {
    rReport.aLines.push_back("You have the most current version.");
  }
  rReport.aLines.push_back("Connection closed.");
  return rReport;
}

}  // namespace zelto
