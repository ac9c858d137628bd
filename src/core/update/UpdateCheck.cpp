#include "core/update/UpdateCheck.h"

#include <charconv>
#include <limits>

namespace zelto {

namespace {

// A whole decimal number with an optional sign that fits 32 bits; anything else
// is no number.
std::optional<std::int32_t> DecimalPart(std::string_view strPart) {
  if (!strPart.empty() && strPart.front() == '+') strPart.remove_prefix(1);
  if (strPart.empty()) return std::nullopt;
  std::int32_t intValue = 0;
  const auto [pEnd, ec] = std::from_chars(strPart.data(), strPart.data() + strPart.size(), intValue);
  if (ec != std::errc() || pEnd != strPart.data() + strPart.size()) return std::nullopt;
  return intValue;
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

std::optional<std::int32_t> VersionStringToNumber(std::string_view strVersion) {
  std::int64_t intResult = 0;
  std::string_view strRest = strVersion;
  for (int i = 0; i < 4; ++i) {
    intResult *= 10;
    std::string_view strPart = strRest;
    const std::size_t intDot = strRest.find('.');
    if (intDot == std::string_view::npos) {
      strRest = {};
    } else {
      strPart = strRest.substr(0, intDot);
      strRest = strRest.substr(intDot + 1);
    }
    if (const std::optional<std::int32_t> intPart = DecimalPart(strPart)) intResult += *intPart;
    if (intResult > std::numeric_limits<std::int32_t>::max() || intResult < std::numeric_limits<std::int32_t>::min())
      return std::nullopt;
  }
  return static_cast<std::int32_t>(intResult);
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
  if (!rDocument.lLoaded) {
    rReport.aLines = {"ERROR: Website not found!", "Connection closed."};
    return rReport;
  }
  rReport.aLines.push_back("Website found...");
  const std::optional<std::int32_t> intOwn = VersionStringToNumber(strOwnVersion);
  const std::optional<std::int32_t> intOffered = VersionStringToNumber(rDocument.strCurrentVersion);
  if (!intOwn || !intOffered) {
    // Too large for the comparison: said plainly instead of guessing.
    rReport.aLines.push_back("ERROR: The version number '" +
                             (intOffered ? strOwnVersion : rDocument.strCurrentVersion) + "' is too large to compare.");
  } else if (*intOwn < *intOffered) {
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
