// A card image that another program holds: commands that would change it are
// refused and change nothing, readers share it with readers, and of two writers
// started together at most one changes the card.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <fstream>

#include "CliTestSupport.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
using TLines = std::vector<std::string>;

constexpr std::uint32_t kObjectSize = 3 * 1024 * 1024;  // long enough writes for two runs to overlap
std::string Refused(const std::string& strCard) {
  return "Error - The card in '" + strCard +
         "' is in use by another program, so it was not opened.\nAnother program is reading or changing it.\n";
}

#ifdef _WIN32
constexpr int LOCK_SH = 0;
constexpr int LOCK_EX = LOCKFILE_EXCLUSIVE_LOCK;

// The claim on the image (a lock on its byte far past the data), held by the test
// process as another program would.
class THeldImage {
 public:
  THeldImage(const std::filesystem::path& path, int intMode)
      : FhFile(CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(FhFile, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    EXPECT_TRUE(LockFileEx(FhFile, static_cast<DWORD>(intMode) | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  }
  ~THeldImage() {
    if (FhFile != INVALID_HANDLE_VALUE) CloseHandle(FhFile);
  }
  THeldImage(const THeldImage&) = delete;
  THeldImage& operator=(const THeldImage&) = delete;

 private:
  HANDLE FhFile;
};
#else
// An flock on the image, held by the test process as another program would.
class THeldImage {
 public:
  THeldImage(const std::filesystem::path& path, int intMode) : FintHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(FintHandle, 0);
    EXPECT_EQ(0, ::flock(FintHandle, intMode | LOCK_NB));
  }
  ~THeldImage() {
    if (FintHandle >= 0) ::close(FintHandle);
  }
  THeldImage(const THeldImage&) = delete;
  THeldImage& operator=(const THeldImage&) = delete;

 private:
  int FintHandle;
};
#endif

class CliCardClaimTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    for (const char* pName : {"one.bin", "two.bin"}) {
      const TBytes aData = Pattern(pName, kObjectSize);
      std::ofstream(Path(pName), std::ios::binary)
          .write(reinterpret_cast<const char*>(aData.data()), static_cast<std::streamsize>(aData.size()));
    }
  }
  // The object's bytes as "zelto get" gives them; empty when it fails.
  TBytes Get(const std::string& strCard, const std::string& strName) const {
    const TRRun r = Run({"-d", strCard, "get", "-o", "-", strName});
    return r.intExit == 0 ? TBytes(r.strOut.begin(), r.strOut.end()) : TBytes{};
  }
};

TEST_F(CliCardClaimTest, AnExclusiveHolderKeepsOutWritersAndReaders) {
  MakeCard("card.img", "8M");
  ASSERT_EQ(Run({"-d", "card.img", "add", "one.bin"}).intExit, 0);
  const TBytes aBefore = ReadFile("card.img");
  {
    THeldImage rHeld(Path("card.img"), LOCK_EX);
    for (const TLines& aArgs : {TLines{"-d", "card.img", "add", "two.bin"}, TLines{"-d", "card.img", "ls"},
                                TLines{"-d", "card.img", "rm", "one.bin"}}) {
      const TRRun r = Run(aArgs);
      EXPECT_EQ(r.intExit, 1) << aArgs[2];
      EXPECT_EQ(r.strErr, Refused("card.img")) << aArgs[2];
      EXPECT_EQ(r.strOut, "") << aArgs[2];
    }
  }
  EXPECT_EQ(ReadFile("card.img"), aBefore);
  EXPECT_EQ(Run({"-d", "card.img", "ls"}).OutLines(), TLines{" 2  0 00300000 004FE000 one.bin"});
}

TEST_F(CliCardClaimTest, ASharedHolderLetsReadersInAndKeepsWritersOut) {
  MakeCard("card.img", "8M");
  ASSERT_EQ(Run({"-d", "card.img", "add", "one.bin"}).intExit, 0);
  const TBytes aBefore = ReadFile("card.img");
  THeldImage rHeld(Path("card.img"), LOCK_SH);

  TRRun r = Run({"-d", "card.img", "ls"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines(), TLines{" 2  0 00300000 004FE000 one.bin"});
  EXPECT_EQ(Get("card.img", "one.bin"), Pattern("one.bin", kObjectSize));

  r = Run({"-d", "card.img", "add", "two.bin"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, Refused("card.img"));
  EXPECT_EQ(ReadFile("card.img"), aBefore);
}

// Without the claim both writers read the same catalogue and the later one
// writes it back without the other's object. A few rounds, since two runs let
// go together still do not always overlap.
TEST_F(CliCardClaimTest, TwoWritersStartedTogetherNeverLoseAnObject) {
  MakeCard("empty.img", "8M");
  for (const char* pIni : {"one.ini", "two.ini"}) std::ofstream(Path(pIni)) << "[General]\nMMCDrive=\n";
  for (int intRound = 0; intRound < 6; ++intRound) {
    const std::string strCard = "race" + std::to_string(intRound) + ".img";
    std::filesystem::copy_file(Path("empty.img"), Path(strCard));
    int afdGate[2];
    ASSERT_TRUE(MakeGate(afdGate));
    const TRStarted rOne = Start({"-d", strCard, "add", "one.bin"}, afdGate[0], "one.ini");
    const TRStarted rTwo = Start({"-d", strCard, "add", "two.bin"}, afdGate[0], "two.ini");
    ASSERT_EQ(2, ::write(afdGate[1], "go", 2));
    ::close(afdGate[0]);
    ::close(afdGate[1]);
    const TRRun aRuns[] = {Finish(rOne), Finish(rTwo)};

    int intAdded = 0;
    for (const TRRun& r : aRuns) {
      ASSERT_TRUE(r.intExit == 0 || r.intExit == 1) << r.intExit << " " << r.strErr;
      if (r.intExit == 0) {
        ++intAdded;
      } else {
        EXPECT_EQ(r.strErr, Refused(strCard));
      }
    }
    EXPECT_GE(intAdded, 1) << "round " << intRound;
    // Each object is there, byte for byte, exactly when its writer ran.
    EXPECT_EQ(Get(strCard, "one.bin"), aRuns[0].intExit == 0 ? Pattern("one.bin", kObjectSize) : TBytes{});
    EXPECT_EQ(Get(strCard, "two.bin"), aRuns[1].intExit == 0 ? Pattern("two.bin", kObjectSize) : TBytes{});
    EXPECT_EQ(Run({"-d", strCard, "ls"}).OutLines().size(), static_cast<std::size_t>(intAdded)) << "round " << intRound;
  }
}

}  // namespace
