// zelto mkimage FILE SIZE: a new, formatted card image file.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "core/add/PCFile.h"
#include "core/common/NewFile.h"

namespace {

// Room for the format's catalogue area and the safety zone behind it.
constexpr std::uint64_t kSmallestImage = zelto::kFormatAreaSize + zelto::kSafetyZone;
// 2^40 bytes. ParseSize holds every size to this limit, which keeps its final shift far inside 64
// bits.
constexpr std::uint64_t kLargestImage = std::uint64_t{1} << 40;

// "SIZE" in bytes, or with the suffix K, M or G (powers of 1024).
std::optional<std::uint64_t> ParseSize(const std::string& strText) {
  // from_chars reads an unsigned number here, so a sign or a leading space is refused, and a
  // number too large for 64 bits comes back as an error.
  std::uint64_t intNumber = 0;
  const char* pBegin = strText.data();
  const char* pEnd = pBegin + strText.size();
  const auto [pStop, ec] = std::from_chars(pBegin, pEnd, intNumber);
  if (ec != std::errc() || pStop == pBegin) return std::nullopt;
  // All that follows the digits has to be the suffix: "64M" leaves "M" and passes, "64MB" leaves
  // "MB" and is refused.
  const std::string strSuffix(pStop, pEnd);
  unsigned intShift = 0;
  if (strSuffix == "K" || strSuffix == "k")
    intShift = 10;
  else if (strSuffix == "M" || strSuffix == "m")
    intShift = 20;
  else if (strSuffix == "G" || strSuffix == "g")
    intShift = 30;
  else if (!strSuffix.empty())
    return std::nullopt;
  // The limit is shifted down instead of the number up, so the test itself can't overflow. With G
  // it is 2^40 >> 30 = 1024: "1024G" passes, "1025G" does not.
  if (intNumber > (kLargestImage >> intShift)) return std::nullopt;
  return intNumber << intShift;
}

int UsageError(const std::string& strMessage) { return CliUsageError("mkimage", strMessage); }

// All checks of the size come before the file is created, so a usage error leaves nothing on the
// disk.
int RunMkimage(TCliContext& rContext, const TCliArgs& rArgs) {
  const std::string& strFile = rArgs.aPositional()[0];
  const std::optional<std::uint64_t> intSize = ParseSize(rArgs.aPositional()[1]);
  if (!intSize) return UsageError("'" + rArgs.aPositional()[1] + "' is no size (bytes, or a number with K, M or G)");
  if (*intSize < kSmallestImage)
    return UsageError("a card image needs at least " + std::to_string(kSmallestImage) + " bytes");
  // 120000 is refused, as it leaves 192 bytes over after 234 sectors; "120K" is exactly 240
  // sectors.
  if (*intSize % 512 != 0) return UsageError("the size must be a whole number of 512-byte sectors");

  // Never replaces a file: "x" fails when anything is there already.
  std::FILE* pFile = zelto::OpenNewFile(zelto::PathFromText(strFile));
  if (!pFile) {
    rContext.Messages().Error("Could not create file '" + strFile + "'.\n" + std::strerror(errno));
    return kExitFailure;
  }
  // The handle only served to claim the name; the steps below open the file again by its name.
  std::fclose(pFile);
  std::error_code ec;
  std::filesystem::resize_file(strFile, *intSize, ec);
  bool lDone = false;
  if (ec) {
    rContext.Messages().Error("Could not create file '" + strFile + "'.\n" + ec.message());
  } else if (TZelto* pZelto = rContext.OpenCardAt(strFile, TCardNeed::Device, TCardAccess::Write)) {
    lDone = pZelto->FormatMMC() && rContext.FlushCard();
  }
  // Shared by a failed resize, open, format or flush. The card is closed first because some
  // systems don't delete a file that is still open.
  if (!lDone) {
    rContext.CloseCard();
    std::filesystem::remove(strFile, ec);  // ours, and not a card image
    return kExitFailure;
  }
  return kExitOK;
}

const TCliCommandRegistration kMkimage({
    .strName = "mkimage",
    .strArguments = "FILE SIZE",
    .strSummary = "create a formatted card image file",
    .strDescription = "Create the card image FILE of SIZE bytes and format it. SIZE is a number of\n"
                      "bytes, or a number followed by K, M or G (1024, 1048576, 1073741824 bytes);\n"
                      "it must be a whole number of 512-byte sectors and at least 108K. An existing\n"
                      "FILE is never replaced.\n",
    .aOptions = {},
    .intMinArgs = 2,
    .intMaxArgs = 2,
    .fnRun = RunMkimage,
});

}  // namespace
