#pragma once
// The update check's rules, apart from fetching: the request, the version
// arithmetic and the report lines. The window fetches the document and shows
// the lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// A dotted version as one number for comparison: four parts, each multiplying
// what came before by ten ("0.5.0.0" is 500, "1.2.3.4.5" is 1234, a part that is
// not a decimal number counts 0). nullopt when the 32-bit arithmetic overflows.
std::optional<std::int32_t> VersionStringToNumber(std::string_view strVersion);

// The address of the update document on strServer: a host name ("example.org",
// fetched over HTTPS) or a base address with its scheme ("http://127.0.0.1:8080").
// The query values are percent-encoded, so a file name can't add query keys.
// Empty when no server is set.
std::string UpdateRequestAddress(const std::string& strServer, const std::string& strAppName,
                                 const std::string& strVersion);

// What the fetch gave: the document could not be fetched or parsed, or the text
// of its root's first "currentversion" and "releasedate" children (missing ones
// empty).
struct TRUpdateDocument {
  bool lLoaded = false;
  std::string strCurrentVersion;
  std::string strReleaseDate;
};

struct TRUpdateReport {
  std::vector<std::string> aLines;
  bool lNewerFound = false;
};

// The lines shown before the fetch starts.
std::vector<std::string> UpdateCheckOpeningLines(const std::string& strAppName, const std::string& strVersion);

// The lines after the fetch, ending with "Connection closed.", and whether a
// newer release was found.
TRUpdateReport UpdateCheckResult(const std::string& strOwnVersion, const TRUpdateDocument& rDocument);

// The line when no update server is set for this build or in the settings.
inline constexpr const char* kNoUpdateServerLine = "ERROR: No update server is set.";

}  // namespace zelto
