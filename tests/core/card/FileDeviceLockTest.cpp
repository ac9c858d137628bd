// Claims on card image files through the platform's device: two objects on one
// file in one process conflict as two programs would.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "core/card/BlockDevice.h"
#include "fakes/TempFolder.h"

namespace {

using TLockResult = TBlockDevice::TLockResult;

constexpr bool kShared = false;
constexpr bool kExclusive = true;
// Compared word for word with the reason Lock gives for a refusal, so a change to the device's
// text must be made here too.
const std::string kInUse = "Another program is reading or changing it.";

struct TLockedImage {
  // Must stay declared before strPath, whose initialiser writes the image into this folder:
  // members are initialised in order of declaration.
  TTempFolder rFolder;
  std::string strPath = rFolder.Write("card.img", std::vector<std::uint8_t>(64 * 1024, 0xE5));

  // An opened device on the image that has asked for the claim.
  std::unique_ptr<TBlockDevice> Claimed(bool lExclusive, TLockResult expected,
                                        const std::string& strExpectedReason = "") const {
    auto pDevice = OpenPlatformBlockDevice(strPath);
    std::string strReason;
    EXPECT_TRUE(pDevice->Open(strReason)) << strReason;
    EXPECT_EQ(expected, pDevice->Lock(lExclusive, strReason));
    EXPECT_EQ(strExpectedReason, strReason);
    // The claim lives as long as the returned object. A caller that keeps the pointer holds the
    // claim; one that drops the result releases it at the end of that statement, which turns the
    // call into a probe.
    return pDevice;
  }
};

struct TRTwoHoldersCase {
  const char* pName;
  bool lFirstExclusive;
  bool lSecondExclusive;
  TLockResult expected;
  std::string strReason;
};

class FileDeviceLockTwoHolders : public ::testing::TestWithParam<TRTwoHoldersCase> {};

TEST_P(FileDeviceLockTwoHolders, SecondClaimAnswersAndTheFirstKeepsItsClaim) {
  const TRTwoHoldersCase& c = GetParam();
  TLockedImage image;
  auto pFirst = image.Claimed(c.lFirstExclusive, TLockResult::Locked);
  auto pSecond = image.Claimed(c.lSecondExclusive, c.expected, c.strReason);
  // A refused object holds nothing, and a granted one does not disturb the first.
  pSecond.reset();
  // The probe is exclusive because that mode also conflicts with a shared claim. In
  // SharedThenShared a reader would be let in whether or not the first claim had survived the end
  // of the second object.
  image.Claimed(kExclusive, TLockResult::InUse, kInUse);
}

// Of the four pairs only two shared claims go together. The names become part of the test names,
// so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDeviceLockTwoHolders,
    ::testing::Values(TRTwoHoldersCase{"ExclusiveThenExclusive", kExclusive, kExclusive, TLockResult::InUse, kInUse},
                      TRTwoHoldersCase{"ExclusiveThenShared", kExclusive, kShared, TLockResult::InUse, kInUse},
                      TRTwoHoldersCase{"SharedThenShared", kShared, kShared, TLockResult::Locked, ""},
                      TRTwoHoldersCase{"SharedThenExclusive", kShared, kExclusive, TLockResult::InUse, kInUse}),
    [](const ::testing::TestParamInfo<TRTwoHoldersCase>& rInfo) { return std::string(rInfo.param.pName); });

TEST(FileDeviceLock, ClaimOutlivesCloseAndEndsWithTheObject) {
  TLockedImage image;
  auto pFirst = image.Claimed(kExclusive, TLockResult::Locked);
  pFirst->Close();
  EXPECT_FALSE(pFirst->IsOpen());
  auto pSecond = image.Claimed(kExclusive, TLockResult::InUse, kInUse);

  pFirst.reset();
  std::string strReason;
  EXPECT_EQ(TLockResult::Locked, pSecond->Lock(kExclusive, strReason));  // the refused object asks again
  EXPECT_EQ("", strReason);
  // Even a reader is refused, which shows that the claim granted on the second try is an exclusive
  // one.
  image.Claimed(kShared, TLockResult::InUse, kInUse);
}

// A second call on the same object: the same mode re-answers without fighting
// its own claim; the other mode replaces the claim.
struct TRSecondCallCase {
  const char* pName;
  bool lFirstExclusive;
  bool lAgainExclusive;
  bool lOtherReaderRefused;  // does a reader elsewhere meet the claim held after the second call
};

class FileDeviceLockSecondCall : public ::testing::TestWithParam<TRSecondCallCase> {};

TEST_P(FileDeviceLockSecondCall, AnswersLockedAndHoldsTheLastMode) {
  const TRSecondCallCase& c = GetParam();
  TLockedImage image;
  auto pDevice = image.Claimed(c.lFirstExclusive, TLockResult::Locked);
  std::string strReason;
  EXPECT_EQ(TLockResult::Locked, pDevice->Lock(c.lAgainExclusive, strReason));
  EXPECT_EQ("", strReason);
  if (c.lOtherReaderRefused) {
    image.Claimed(kShared, TLockResult::InUse, kInUse);
  } else {
    // This reader is a temporary and is gone before the next line, so the writer's refusal there
    // comes from pDevice alone. Both probes are needed: the first rules out an exclusive claim,
    // the second rules out no claim at all.
    image.Claimed(kShared, TLockResult::Locked);
    image.Claimed(kExclusive, TLockResult::InUse, kInUse);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileDeviceLockSecondCall,
                         ::testing::Values(TRSecondCallCase{"ExclusiveAgain", kExclusive, kExclusive, true},
                                           TRSecondCallCase{"SharedAgain", kShared, kShared, false},
                                           TRSecondCallCase{"ExclusiveToShared", kExclusive, kShared, false},
                                           TRSecondCallCase{"SharedToExclusive", kShared, kExclusive, true}),
                         [](const ::testing::TestParamInfo<TRSecondCallCase>& rInfo) {
                           return std::string(rInfo.param.pName);
                         });

TEST(FileDeviceLock, RefusedChangeOfModeLeavesNoClaim) {
  TLockedImage image;
  auto pFirst = image.Claimed(kShared, TLockResult::Locked);
  auto pOther = image.Claimed(kShared, TLockResult::Locked);
  std::string strReason;
  // The shared claim of pOther blocks the change, and pFirst loses its own shared claim in the
  // attempt. The last probe proves it: pFirst is still alive, yet an exclusive claim succeeds once
  // pOther is gone.
  EXPECT_EQ(TLockResult::InUse, pFirst->Lock(kExclusive, strReason));
  EXPECT_EQ(kInUse, strReason);
  pOther.reset();
  image.Claimed(kExclusive, TLockResult::Locked);
}

TEST(FileDeviceLock, MissingImageCannotBeClaimed) {
  TTempFolder rFolder;
  auto pDevice = OpenPlatformBlockDevice(rFolder.Path("gone.img"));
  std::string strReason;
  // Lock is called without Open, so it meets the missing file itself. The answer is Failed, which
  // keeps this case apart from a conflicting claim.
  EXPECT_EQ(TLockResult::Failed, pDevice->Lock(kExclusive, strReason));
#ifdef _WIN32
  // The system's own text for ERROR_FILE_NOT_FOUND.
  char* pText = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to a buffer of its own,
  // hence the cast of &pText and the LocalFree after the copy. The text depends on the system's
  // language, so it is fetched here instead of written out.
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&pText), 0, nullptr);
  ASSERT_NE(pText, nullptr);
  std::string strSystem = pText;
  LocalFree(pText);
  while (!strSystem.empty() && (strSystem.back() == '\n' || strSystem.back() == '\r')) strSystem.pop_back();
  EXPECT_EQ(strSystem, strReason);
#else
  EXPECT_EQ("No such file or directory", strReason);
#endif
}

}  // namespace
