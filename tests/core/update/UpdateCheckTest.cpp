/*
 * Checks the parts of an update check that can be tested on plain values: ordering two versions,
 * building the request address, and turning an answer into report lines. No connection is made;
 * the website's answer is given as a ready-made document. The report depends on the version order,
 * since a newer version is announced when the document's version is above the program's own.
 */
#include "core/update/UpdateCheck.h"

#include <gtest/gtest.h>

using namespace zelto;

TEST(UpdateCheck, VersionsComparePartByPart) {
  const struct {
    const char* strA;
    const char* strB;
    int intOrder;
  } kCases[] = {
      {"0.5.0.0", "0.5.0.0", 0},
      {"0.5.0.0", "0.6.0.0", -1},
      {"0.5.0.0", "0.4.9.9", 1},
      {"0.5.0.9", "0.5.0.10", -1},
      {"0.5.1.0", "0.5.0.10", 1},
      {"1.9.0.0", "1.10.0.0", -1},
      {"1.10.0.0", "2.0.0.0", -1},
      {"1.2.15.0", "1.3.0.0", -1},
      {"1.0", "1.0.0.0", 0},
      {"", "0.0.0.0", 0},
      {"", "0.0.0.1", -1},
      {"1.x.3", "1.0.3", 0},
      {"1.2.3.4.5", "1.2.3.4", 0},
      {"-1.0", "0.0", 0},
      {"+1.0", "0.0", 0},
      {" 1", "0", 0},
      {"99999999999999999999999", "4294967296", 1},
      {"4294967296.0", "4294967295.9", 1},
  };
  for (const auto& c : kCases) {
    const int intOrder = CompareVersions(c.strA, c.strB);
    // Just the sign of the result matters, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((intOrder > 0) - (intOrder < 0), c.intOrder) << c.strA << " vs " << c.strB;
    // Swapping the versions must flip the sign, or leave 0 as it is.
    const int intReverse = CompareVersions(c.strB, c.strA);
    EXPECT_EQ((intReverse > 0) - (intReverse < 0), -c.intOrder) << c.strB << " vs " << c.strA;
  }
}

TEST(UpdateCheck, RequestAddress) {
  EXPECT_EQ(UpdateRequestAddress("updates.example.org", "zeltoexplorer", "0.1.0.0"),
            "https://updates.example.org/updateZeltoExplorer.xml?appname=zeltoexplorer&version=0.1.0.0");
  EXPECT_EQ(UpdateRequestAddress("http://127.0.0.1:8080/", "ZeltoExplorer.exe", "1.2"),
            "http://127.0.0.1:8080/updateZeltoExplorer.xml?appname=ZeltoExplorer.exe&version=1.2");
  // A file name can't add keys or a fragment to the query.
  EXPECT_EQ(UpdateRequestAddress("h", "a&version=9#x y", ""),
            "https://h/updateZeltoExplorer.xml?appname=a%26version%3D9%23x%20y&version=");
  // Without a server there is no address at all, not one with an empty host.
  EXPECT_EQ(UpdateRequestAddress("", "zeltoexplorer", "0.1.0.0"), "");
}

TEST(UpdateCheck, ReportLines) {
  EXPECT_EQ(UpdateCheckOpeningLines("zeltoexplorer", "0.5.0.0"),
            (std::vector<std::string>{"You are using zeltoexplorer version 0.5.0.0.", "Contacting website..."}));
  const struct {
    TRUpdateDocument rDocument;
    const char* strOwn;
    std::vector<std::string> aLines;
    bool lNewer;
  } kCases[] = {
      {{false, "", ""}, "0.5.0.0", {"ERROR: Website not found!", "Connection closed."}, false},
      {{true, "0.5.0.0", "2018-01-01"},
       "0.5.0.0",
       {"Website found...", "You have the most current version.", "Connection closed."},
       false},
      {{true, "0.6.0.0", "2018-01-05"},
       "0.5.0.0",
       {"Website found...", "A new version (0.6.0.0, released 2018-01-05) is available!", "Connection closed."},
       true},
      {{true, "0.4.9.9", "x"},
       "0.5.0.0",
       {"Website found...", "You have the most current version.", "Connection closed."},
       false},
      {{true, "0.5.0.10", ""},
       "0.5.0.9",
       {"Website found...", "A new version (0.5.0.10, released ) is available!", "Connection closed."},
       true},
      {{true, "0.5.0.10", ""},
       "0.5.1.0",
       {"Website found...", "You have the most current version.", "Connection closed."},
       false},
      {{true, "1.3.0.0", "x"},
       "1.2.15.0",
       {"Website found...", "A new version (1.3.0.0, released x) is available!", "Connection closed."},
       true},
      // A document that names no version is no answer.
      {{true, "", "2018-01-01"}, "0.5.0.0", {"ERROR: Website not found!", "Connection closed."}, false},
      {{true, "1.0", ""},
       "",
       {"Website found...", "A new version (1.0, released ) is available!", "Connection closed."},
       true},
  };
  for (const auto& c : kCases) {
    const TRUpdateReport rReport = UpdateCheckResult(c.strOwn, c.rDocument);
    EXPECT_EQ(rReport.aLines, c.aLines) << c.rDocument.strCurrentVersion;
    EXPECT_EQ(rReport.lNewerFound, c.lNewer) << c.rDocument.strCurrentVersion;
  }
}
