#pragma once
// The update check's rules, apart from fetching: the request, the version
// arithmetic and the report lines. The window fetches the document and shows
// the lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// Compares two dotted versions part by part, over the first four parts: each an
// unsigned decimal number, a missing part or one that is not a number counting 0
// (so 1.10 is newer than 1.9, and 1.3.0.0 newer than 1.2.15.0). Negative when a
// is older than b, 0 when they are the same, positive when a is newer.
int CompareVersions(std::string_view strA, std::string_view strB);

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
// newer release was found. A document that names no version is no answer: it
// reads as a server that was not found, never as "current".
TRUpdateReport UpdateCheckResult(const std::string& strOwnVersion, const TRUpdateDocument& rDocument);

// The line when no update server is set for this build or in the settings.
inline constexpr const char* kNoUpdateServerLine = "ERROR: No update server is set.";

}  // namespace zelto
