// A card reader that the system refuses to the user is opened through UDisks2:
// here against a stand-in for UDisks2 on a private system bus, which hands out
// descriptors of card image files. The drive list comes from it too.

// Private buses, loop devices and UDisks2 are Linux things.
#ifdef __linux__

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "CliTestSupport.h"
#include "PrivateBusSupport.h"

namespace fs = std::filesystem;

namespace {

using TLines = std::vector<std::string>;

const std::string kUtil = " 2  0 00000400 000FDC00 Util";
const std::string kDFS226 = " 1  2 00004000 000F9A00 DFS226";

class CliDeviceBrokerTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
#ifndef ZELTO_UDISKS_STANDIN
    GTEST_SKIP() << "zelto is built without QtDBus, so it has no UDisks2 broker";
#else
    // Root runs zelto as nobody, who must reach the test's files.
    fs::permissions(FDir, fs::perms::all);
    fs::permissions(Path("settings.ini"), fs::perms::all);
    FpBus = std::make_unique<TPrivateSystemBus>(FDir);
    if (!FpBus->lRunning()) GTEST_SKIP() << "No private system bus: " << FpBus->strProblem();
    aExtraEnvironment = {FpBus->strEnvironment()};
    MakeCard();
    AddObjects("card.img", {{2, 0, "Util", 1000}, {1, 2, "DFS226", 16384}});
    fs::permissions(Path("card.img"), fs::perms::all);
#endif
  }

  void TearDown() override {
    FpStandIn.reset();
    FpBus.reset();
    TCliTest::TearDown();
  }

  // A block device that the runs may not open (root runs them as nobody); empty
  // when the machine has none.
  std::string RefusedDevice() {
    const bool lRoot = ::geteuid() == 0;
    if (lRoot) aRunPrefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    std::vector<std::string> aDevices;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev", ec)) {
      struct stat st {};
      if (::stat(entry.path().c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
      const bool lRefused = lRoot ? (st.st_mode & (S_IROTH | S_IWOTH)) != (S_IROTH | S_IWOTH)
                                  : ::access(entry.path().c_str(), R_OK | W_OK) != 0;
      if (lRefused) aDevices.push_back(entry.path().string());
    }
    std::sort(aDevices.begin(), aDevices.end());
    return aDevices.empty() ? std::string() : aDevices.front();
  }

  void StartStandIn(const std::string& strDescription) {
#ifdef ZELTO_UDISKS_STANDIN
    std::ofstream(Path("udisks.txt")) << strDescription;
    FpStandIn = std::make_unique<TChildProcess>(
        std::vector<std::string>{ZELTO_UDISKS_STANDIN, Path("udisks.txt").string(), Path("calls.log").string()},
        aExtraEnvironment, Path("standin.out"));
    ASSERT_TRUE(FpStandIn->WaitForOutput("ready")) << FpStandIn->strOutput();
#endif
  }

  std::string Calls() const {
    std::ifstream in(Path("calls.log"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::unique_ptr<TPrivateSystemBus> FpBus;
  std::unique_ptr<TChildProcess> FpStandIn;
};

TEST_F(CliDeviceBrokerTest, ARefusedDeviceIsReadAndWrittenThroughTheBroker) {
  const std::string strDevice = RefusedDevice();
  if (strDevice.empty()) GTEST_SKIP() << "No block device here that the test's user may not open";
  fs::copy_file(Path("card.img"), Path("direct.img"));
  StartStandIn("drive reader 1 1\nblock sdz " + strDevice + " reader 0 0 - " + Path("card.img").string() + " 0\n");

  TRRun r = Run({"-d", strDevice, "ls"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.OutLines(), (TLines{kDFS226, kUtil}));
  EXPECT_EQ(Calls(),
            "sdz rw auth.no_user_interaction=false\n"
            "sdz r auth.no_user_interaction=false\n");

  // A change: the claim asks for the device exclusively (O_EXCL), and the card
  // ends up as the same change on the image opened directly leaves it. The
  // removal marks the object's header block (one opening), then the flush.
  fs::remove(Path("calls.log"));
  r = Run({"-d", strDevice, "--yes", "rm", "--permanent", "Util"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(Calls(),
            "sdz rw auth.no_user_interaction=false\n"
            "sdz r auth.no_user_interaction=false flags=128\n"
            "sdz rw auth.no_user_interaction=false\n"
            "sdz rw auth.no_user_interaction=false\n");
  aRunPrefix.clear();
  ASSERT_EQ(Run({"-d", "direct.img", "--yes", "rm", "--permanent", "Util"}).intExit, 0);
  EXPECT_EQ(ReadFile("card.img"), ReadFile("direct.img"));
}

// The refusal of the system stays in the message, followed by why the broker did
// not help and what the user can do.
struct TRRefusalCase {
  bool lStandIn;  // false: nothing owns the UDisks2 name on the bus
  const char* strBroker;
  const char* strCalls;
};

TEST_F(CliDeviceBrokerTest, ARefusalSaysWhyAndWhatToDo) {
  const std::string strDevice = RefusedDevice();
  if (strDevice.empty()) GTEST_SKIP() << "No block device here that the test's user may not open";
  const TRRefusalCase aCases[] = {
      {true, "UDisks2 was not given permission to open it: Not authorized to perform operation.",
       "sdz rw auth.no_user_interaction=false\n"},
      {false,
       "UDisks2, the service that opens card readers for users, is not available: The name "
       "org.freedesktop.UDisks2 was not provided by any .service files.",
       ""},
  };
  for (const TRRefusalCase& rCase : aCases) {
    SCOPED_TRACE(rCase.strBroker);
    FpStandIn.reset();
    fs::remove(Path("calls.log"));
    if (rCase.lStandIn)
      StartStandIn("drive reader 1 1\nblock sdz " + strDevice + " reader 0 0 - " + Path("card.img").string() + " 1\n");
    const TRRun r = Run({"-d", strDevice, "ls"});
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strOut, "");
    EXPECT_EQ(r.strErr, RefusedDeviceError(strDevice, rCase.strBroker));
    EXPECT_EQ(Calls(), rCase.strCalls);
  }
}

// The drive list: one drive per case, named for what it shows.
TEST_F(CliDeviceBrokerTest, TheDriveListHoldsRemovableUnusedWholeDisksOnly) {
  StartStandIn(
      // listed: a removable drive, and a fixed reader with a removable medium
      "drive usbstick 1 0\nblock sdc /dev/zcard-usbstick usbstick 0 0 - - 0\n"
      "drive reader 0 1\nblock mmcblk0 /dev/zcard-reader reader 0 0 - - 0\n"
      // its partition is not a drive of its own
      "block mmcblk0p1 /dev/zcard-reader-part1 reader 1 0 - - 0\n"
      // not removable either way
      "drive fixed 0 0\nblock sda /dev/zcard-fixed fixed 0 0 - - 0\n"
      // a partition holds a mounted file system
      "drive mounted 1 1\nblock sdd /dev/zcard-mounted mounted 0 0 - - 0\n"
      "block sdd1 /dev/zcard-mounted1 mounted 1 0 /media/user/CARD - 0\n"
      // the whole disk itself is mounted
      "drive whole 1 1\nblock sde /dev/zcard-whole whole 0 0 /mnt - 0\n"
      // the system's disk, even if it says it is removable
      "drive system 1 1\nblock sdf /dev/zcard-system system 0 1 - - 0\n"
      "drive root 1 0\nblock sdg /dev/zcard-root root 0 0 - - 0\nblock sdg2 /dev/zcard-root2 root 1 0 / - 0\n"
      // a block without a drive (a loop device)
      "block loop0 /dev/zcard-loop - 0 0 - - 0\n");
  const TRRun r = Run({"drives"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.strOut, "* /dev/zcard-reader\n  /dev/zcard-usbstick\n");
}

TEST_F(CliDeviceBrokerTest, WithoutUDisksTheDriveListIsTheSystemsOwn) {
  // No stand-in on the bus: the /sys/block scan answers, whatever it finds here.
  aExtraEnvironment.clear();
  const TRRun rOwn = Run({"drives"});
  aExtraEnvironment = {FpBus->strEnvironment()};
  const TRRun r = Run({"drives"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strOut, rOwn.strOut);
  EXPECT_EQ(r.strErr, rOwn.strErr);
}

}  // namespace

#endif  // __linux__
