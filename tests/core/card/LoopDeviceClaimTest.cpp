// A card image and a loop device over it are one card: a claim through either
// name meets a claim through the other. Needs a real loop device (root, and a
// system that allows losetup); skipped with the reason where there is none.
#include <gtest/gtest.h>

#ifdef __linux__

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/card/BlockDevice.h"
#include "core/card/LoopDevices.h"
#include "core/card/Zelto.h"
#include "fakes/FakeMessages.h"
#include "fakes/TempFolder.h"

namespace {

using TLockResult = TBlockDevice::TLockResult;

// Runs a command and returns its first line of output; intStatus gets its exit status.
std::string RunCommand(const std::string& strCommand, int& intStatus) {
  std::string strOut;
  FILE* pPipe = ::popen((strCommand + " 2>&1").c_str(), "r");
  if (!pPipe) {
    intStatus = -1;
    return "could not start: " + strCommand;
  }
  char aLine[512];
  if (std::fgets(aLine, sizeof aLine, pPipe)) strOut = aLine;
  while (std::fgets(aLine, sizeof aLine, pPipe)) {
  }
  intStatus = ::pclose(pPipe);
  while (!strOut.empty() && (strOut.back() == '\n' || strOut.back() == '\r')) strOut.pop_back();
  return strOut;
}

// An image file with a loop device over it, for the test's life.
class LoopDeviceClaim : public ::testing::Test {
 protected:
  void SetUp() override {
    FstrImage = FFolder.Write("card.img", std::vector<std::uint8_t>(1024 * 1024, 0));
    int intStatus = 0;
    const std::string strOut = RunCommand("losetup --find --show '" + FstrImage + "'", intStatus);
    if (intStatus != 0 || strOut.rfind("/dev/loop", 0) != 0) GTEST_SKIP() << "losetup is not allowed here: " << strOut;
    FstrLoop = strOut;
  }
  void TearDown() override {
    int intStatus = 0;
    if (!FstrLoop.empty()) RunCommand("losetup -d " + FstrLoop, intStatus);
  }

  // A device on strPath that has asked for the claim.
  static std::unique_ptr<TBlockDevice> Claimed(const std::string& strPath, bool lExclusive, TLockResult expected,
                                               const std::string& strExpectedReason) {
    auto pDevice = OpenPlatformBlockDevice(strPath);
    std::string strReason;
    EXPECT_EQ(expected, pDevice->Lock(lExclusive, strReason)) << strPath;
    EXPECT_EQ(strExpectedReason, strReason) << strPath;
    return pDevice;
  }

  TTempFolder FFolder;
  std::string FstrImage, FstrLoop;
};

const std::string kByProgram = "Another program is reading or changing it.";
const std::string kBySystem = "The system has mounted it, or another program holds it exclusively.";

TEST_F(LoopDeviceClaim, EachNameFindsTheOther) {
  EXPECT_EQ(zelto::LoopDevicesOver(FstrImage), std::vector<std::string>{FstrLoop});
  EXPECT_EQ(zelto::LoopBackingFile(FstrLoop), FstrImage);
  EXPECT_EQ(zelto::LoopBackingFile(FstrImage), "");
}

struct TRCase {
  const char* pName;
  bool lFirstThroughLoop, lFirstExclusive, lSecondExclusive;
  TLockResult expected;
  const std::string* pReason;
};

class LoopDeviceClaimCases : public LoopDeviceClaim, public ::testing::WithParamInterface<TRCase> {};

TEST_P(LoopDeviceClaimCases, TheSecondNameMeetsTheFirstClaim) {
  const TRCase& c = GetParam();
  const std::string strFirst = c.lFirstThroughLoop ? FstrLoop : FstrImage;
  const std::string strSecond = c.lFirstThroughLoop ? FstrImage : FstrLoop;
  auto pFirst = Claimed(strFirst, c.lFirstExclusive, TLockResult::Locked, "");
  auto pSecond = Claimed(strSecond, c.lSecondExclusive, c.expected, c.pReason ? *c.pReason : "");
  // A refused claim holds nothing: once the first goes, a writer gets the card.
  pSecond.reset();
  pFirst.reset();
  Claimed(strSecond, true, TLockResult::Locked, "");
}

const std::string kNone;
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopDeviceClaimCases,
    ::testing::Values(TRCase{"ImageWriterThenLoopWriter", false, true, true, TLockResult::InUse, &kBySystem},
                      TRCase{"ImageWriterThenLoopReader", false, true, false, TLockResult::InUse, &kByProgram},
                      TRCase{"ImageReaderThenLoopWriter", false, false, true, TLockResult::InUse, &kByProgram},
                      TRCase{"ImageReaderThenLoopReader", false, false, false, TLockResult::Locked, nullptr},
                      TRCase{"LoopWriterThenImageWriter", true, true, true, TLockResult::InUse, &kByProgram},
                      TRCase{"LoopWriterThenImageReader", true, true, false, TLockResult::InUse, &kByProgram},
                      TRCase{"LoopReaderThenImageWriter", true, false, true, TLockResult::InUse, &kByProgram},
                      TRCase{"LoopReaderThenImageReader", true, false, false, TLockResult::Locked, nullptr}),
    [](const ::testing::TestParamInfo<TRCase>& rInfo) { return std::string(rInfo.param.pName); });

// The store on the image refuses a second store through the loop device, with the
// message users see.
TEST_F(LoopDeviceClaim, AStoreThroughTheLoopDeviceIsRefusedWhileTheImageIsOpen) {
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  TZelto rImage(rSettings, rMessages);
  ASSERT_TRUE(rImage.Initialize(65536, FstrImage, TCardAccess::Write));
  TZelto rLoop(rSettings, rMessages);
  EXPECT_FALSE(rLoop.Initialize(65536, FstrLoop, TCardAccess::Write));
  EXPECT_EQ(rMessages.Texts(), std::vector<std::string>{"Error - The card in '" + FstrLoop +
                                                        "' is in use by another program, so it was not opened.\n" +
                                                        kBySystem});
}

}  // namespace

#endif
