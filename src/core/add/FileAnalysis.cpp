#include "core/add/FileAnalysis.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <vector>

#include "core/add/AddMessages.h"
#include "core/add/DistributorGuess.h"
#include "core/add/PCFile.h"
#include "core/card/Zelto.h"
#include "core/common/TextCompare.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/DFSSides.h"
#include "core/formats/DSDImage.h"
#include "core/formats/GzipInflate.h"
#include "core/formats/UEF.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace zelto {
namespace {

bool IsSystemEntry([[maybe_unused]] const fs::path& rPath) {
#ifdef _WIN32
  const DWORD intAttributes = GetFileAttributesW(rPath.c_str());
  return intAttributes != INVALID_FILE_ATTRIBUTES && (intAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
#else
  return false;
#endif
}

std::size_t AddPathRecursive(TAddList& aAddList, const fs::path& rPath, TUserMessages& rMessages,
                             std::set<fs::path>& aVisitedFolders, const std::function<bool()>& fnCancelled,
                             std::size_t& intSkipped) {
  if (fnCancelled && fnCancelled()) return 0;
  std::error_code ec;
  const fs::file_status status = fs::status(rPath, ec);
  if (fs::is_regular_file(status)) {
    aAddList.push_back(NewRawEntry(TextFromPath(rPath)));
    return 1;
  }
  // A pipe, device or socket is named, never opened: reading one could wait for ever.
  if (fs::exists(status) && !fs::is_directory(status)) {
    rMessages.Error(NotRegularFileText(TextFromPath(rPath)));
    ++intSkipped;
    return 0;
  }
  if (!fs::is_directory(status)) return 0;

  // A folder reached a second time through a link is not walked again: links can form loops.
  const fs::path canonical = fs::canonical(rPath, ec);
  if (!ec && !aVisitedFolders.insert(canonical).second) return 0;

  std::vector<fs::path> aChildren;
  fs::directory_iterator it(rPath, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path child = it->path();
    const std::string strName = TextFromPath(child.filename());
    if (strName.empty() || strName.front() == '.' || IsSystemEntry(child)) continue;
    aChildren.push_back(child);
  }
  if (ec) {
    rMessages.Error(FolderUnreadableText(TextFromPath(rPath), ec.message()));
    ++intSkipped;
  }

  // Listed in name order, as a Windows file system lists them; Linux lists in no useful order.
  std::sort(aChildren.begin(), aChildren.end(), [](const fs::path& a, const fs::path& b) {
    return TextLess(TextFromPath(a.filename()), TextFromPath(b.filename()));
  });
  std::size_t intAdded = 0;
  for (const fs::path& rChild : aChildren)
    intAdded += AddPathRecursive(aAddList, rChild, rMessages, aVisitedFolders, fnCancelled, intSkipped);
  return intAdded;
}

// Decodes UTF-8, passing a byte that does not start a valid sequence through as it is.
std::vector<char32_t> DecodeUTF8(const std::string& str) {
  std::vector<char32_t> aChars;
  std::size_t i = 0;
  while (i < str.size()) {
    const auto b = static_cast<unsigned char>(str[i]);
    const std::size_t intMore = b >= 0xC2 && b <= 0xDF   ? 1
                                : b >= 0xE0 && b <= 0xEF ? 2
                                : b >= 0xF0 && b <= 0xF4 ? 3
                                                         : 0;
    bool lValid = intMore > 0 && i + intMore < str.size();
    char32_t ch = b & (0x3Fu >> intMore);
    for (std::size_t k = 1; lValid && k <= intMore; ++k) {
      const auto c = static_cast<unsigned char>(str[i + k]);
      lValid = (c & 0xC0) == 0x80;
      ch = (ch << 6) | (c & 0x3Fu);
    }
    aChars.push_back(lValid ? ch : char32_t{b});
    i += lValid ? intMore + 1 : 1;
  }
  return aChars;
}

void SetKind(TRZelto_RawCatalogueEntry& rEntry, std::uint8_t intMain, std::uint8_t intSub) {
  rEntry.rZeltoCatEntry.intObjectMaintype = intMain;
  rEntry.rZeltoCatEntry.intObjectSubtype = intSub;
}

void SetLengths(TRZelto_RawCatalogueEntry& rEntry, std::size_t intUseable) {
  rEntry.intUseableDataLength = static_cast<std::uint32_t>(intUseable);
  rEntry.rZeltoCatEntry.intSizeInBytes = rEntry.intUseableDataLength;
}

// Disc and tape names: the title (or the fallback), behind the distributor, cleaned.
void SetImageName(TRZelto_RawCatalogueEntry& rEntry, const std::string& strTitle, const std::string& strFallback,
                  const std::string& strDistributor) {
  std::string strName = strTitle.empty() ? strFallback : strTitle;
  if (!strDistributor.empty()) strName = strDistributor + "." + strName;
  SetEntryName(rEntry.rZeltoCatEntry, TZelto::SanitizeFilename(strName));
}

// Only a plausible catalogue makes a disc: the catalogue test alone takes a few files
// in a hundred for discs. A disc's bytes are cut after its last used sector, so a file
// not named as a disc image is one only when nothing but filler would be cut.
bool AnalyzeAsDisc(TRZelto_RawCatalogueEntry& rEntry, const std::vector<std::uint8_t>& aFile,
                   const std::string& strDistributor) {
  std::vector<std::uint8_t> aImage = aFile;
  TAcornDFSDiscObject::MendZeroSectorCount(aImage);
  TAcornDFSDiscObject objDisc;
  if (!objDisc.AddDiscSide(aImage) || !objDisc.aDiscSides().front().lPlausibleCatalogue) return false;
  const TDFSDiscSide& rSide = objDisc.aDiscSides().front();
  const bool lInterleaved = HasDSDExtension(rEntry.strFilePath) && IsInterleavedDSD(aImage);
  // Stored as side 0 followed by side 1, the layout in which card objects hold sides.
  if (lInterleaved) aImage = DeinterleaveDSD(aImage, true);
  const std::vector<TRDFSObjectSide> aSides = DFSObjectSides(aImage);
  const bool lFullSides = std::all_of(aSides.begin(), aSides.end(), [](const TRDFSObjectSide& r) {
    return r.rSide.intDiscTotalsectors == TAcornDFSDiscObject::kFullSideSectors;
  });
  const bool lSquashed = aSides.size() >= 2 ? !lFullSides || aImage.size() != aSides.size() * kDFSSideSize
                                            : aImage.size() % kDFSSideSize != 0;
  if (!HasDiscImageExtension(rEntry.strFilePath) && !ConversionCutsOnlyFiller(aImage, lSquashed)) {
    rEntry.lSquashed = lSquashed;
    rEntry.lLooksLikeDisc = true;
    return false;
  }
  SetImageName(rEntry, rSide.strDiscTitle, FileNameOf(rEntry.strFilePath), strDistributor);
  SetKind(rEntry, kTypeImage, kImageDFS);
  SetLengths(rEntry, aImage.size());
  rEntry.intDiscSides = static_cast<std::uint8_t>(aSides.size());
  rEntry.lMoreThanOneSide = lInterleaved || aSides.size() >= 2;
  rEntry.lSquashed = lSquashed;
  return true;
}

enum class TTapeTest { Tape, NotTape, Refused };

TTapeTest AnalyzeAsTape(TRZelto_RawCatalogueEntry& rEntry, const std::vector<std::uint8_t>& aFile,
                        const std::string& strDistributor, TUserMessages& rMessages) {
  std::vector<std::uint8_t> aInflated;
  const std::vector<std::uint8_t>* pTape = &aFile;
  if (IsGzipStream(aFile)) {
    // Gzip data that is damaged or too large for a tape is no tape: it becomes a tool.
    std::string strError;
    if (!InflateGzip(aFile.data(), aFile.size(), kMaxInflatedTapeSize, aInflated, strError)) return TTapeTest::NotTape;
    pTape = &aInflated;
  }
  TUEF objTape;
  if (!objTape.FetchUEF(*pTape)) return TTapeTest::NotTape;
  if (objTape.intTapeimgSize() <= 0) {
    rMessages.Error(NoTapeDataText(rEntry.strFilePath));
    return TTapeTest::Refused;
  }
  SetImageName(rEntry, objTape.strUEFTitle(), BaseNameOf(rEntry.strFilePath), strDistributor);
  SetLengths(rEntry, static_cast<std::size_t>(objTape.intTapeimgSize()));
  SetKind(rEntry, kTypeImage, kImageTape);
  return TTapeTest::Tape;
}

}  // namespace

std::string ToolNameFromFileName(const std::string& strFileName) {
  std::string strName;
  for (const char32_t ch : DecodeUTF8(strFileName)) {
    if (strName.size() == kMaxNameLength) break;
    strName.push_back(ch <= 0xFF ? static_cast<char>(static_cast<unsigned char>(ch)) : '?');
  }
  return strName;
}

std::size_t AddPathToList(TAddList& aAddList, const std::string& strPath, TUserMessages& rMessages) {
  return AddPathToList(aAddList, strPath, rMessages, {});
}

std::size_t AddPathToList(TAddList& aAddList, const std::string& strPath, TUserMessages& rMessages,
                          const std::function<bool()>& fnCancelled, std::size_t* pSkipped) {
  std::error_code ec;
  fs::path path = fs::absolute(PathFromText(strPath), ec);
  if (ec) path = PathFromText(strPath);
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();  // "folder/" names the folder
  std::set<fs::path> aVisitedFolders;
  std::size_t intSkipped = 0;
  const std::size_t intAdded = AddPathRecursive(aAddList, path, rMessages, aVisitedFolders, fnCancelled, intSkipped);
  if (pSkipped) *pSkipped += intSkipped;
  return intAdded;
}

bool AnalyzeFile(TRZelto_RawCatalogueEntry& rEntry, const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages) {
  if (rEntry.lAnalyzed) return true;
  rEntry.lAnalyzed = true;
  // A refused entry claims no bytes, whatever was learnt before the refusal.
  auto Refuse = [&rEntry, &rMessages](const std::string& strMessage) {
    rEntry.intUseableDataLength = rEntry.intFileLength = rEntry.rZeltoCatEntry.intSizeInBytes = 0;
    if (!strMessage.empty()) rMessages.Error(strMessage);
    return false;
  };

  TPCFile objFile;
  std::string strReason;
  switch (objFile.Open(rEntry.strFilePath, strReason)) {
    case TPCFileRead::Missing:
      return false;
    case TPCFileRead::CannotOpen:
    case TPCFileRead::ReadFailed:
      return Refuse(strReason == kNotARegularFile ? NotRegularFileText(rEntry.strFilePath)
                                                  : CouldNotOpenText(rEntry.strFilePath));
    case TPCFileRead::TooLarge:
      return Refuse(FileTooLargeText(rEntry.strFilePath));
    case TPCFileRead::Read:
      break;
  }
  const std::uint64_t intLength = objFile.intLength();
  // The card cannot hold an object of no bytes.
  if (intLength == 0) return Refuse(EmptyFileText(rEntry.strFilePath));

  rEntry.intFileLength = static_cast<std::uint32_t>(intLength);
  SetLengths(rEntry, static_cast<std::size_t>(intLength));
  rEntry.lSquashed = false;
  rEntry.lMoreThanOneSide = false;
  rEntry.lLooksLikeDisc = false;
  rEntry.intDiscSides = 0;
  const auto SetTool = [&rEntry] {
    SetKind(rEntry, kTypeTool, 0);
    SetEntryName(rEntry.rZeltoCatEntry, ToolNameFromFileName(FileNameOf(rEntry.strFilePath)));
    return true;
  };
  // No disc or tape is that long: it is not read here, and goes to the card in pieces.
  if (intLength > kMaxConvertedFileLength) return SetTool();

  std::vector<std::uint8_t> aFile(static_cast<std::size_t>(intLength));
  if (!objFile.Read(aFile.data(), aFile.size(), strReason)) return Refuse(CouldNotOpenText(rEntry.strFilePath));
  objFile.Close();
  const std::string strDistributor = rSettings.lGuessDistributor() ? GuessDistributor(rEntry.strFilePath) : "";

  if (AnalyzeAsDisc(rEntry, aFile, strDistributor)) return true;
  switch (AnalyzeAsTape(rEntry, aFile, strDistributor, rMessages)) {
    case TTapeTest::Tape:
      rEntry.lLooksLikeDisc = false;
      return true;
    case TTapeTest::Refused:
      return Refuse("");
    case TTapeTest::NotTape:
      break;
  }
  return SetTool();
}

bool AnalyzeFileList(TAddList& aAddList, const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages,
                     TProgress& rProgress) {
  if (aAddList.empty()) return true;
  const std::size_t intCount = aAddList.size();
  rProgress.Start("Analyzing " + std::to_string(intCount) + " files...", true, true);
  bool lCancelled = false;
  std::size_t intHandled = 0;
  std::size_t i = 0;
  while (i < aAddList.size() && !lCancelled) {
    const double fltPercent = 100.0 * static_cast<double>(intHandled) / static_cast<double>(intCount);
    lCancelled = rProgress.UpdateProgress(static_cast<float>(fltPercent), "");
    ++intHandled;
    if (AnalyzeFile(aAddList[i], rSettings, rMessages)) {
      ++i;
    } else {
      aAddList.erase(aAddList.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  aAddList.erase(aAddList.begin() + static_cast<std::ptrdiff_t>(i), aAddList.end());
  rProgress.Finish();
  return !lCancelled;
}

}  // namespace zelto
