// Cards on real block devices: a card image attached to a loop device, opened by
// zelto directly, and through the real udisksd when the system refuses it.
// Attaching needs root (CI runs as root); elsewhere these are skipped.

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

const TLines kListing = {" 1  2 00004000 000F9A00 DFS226", " 2  0 00000400 000FDC00 Util"};
const char* const kUDisksDaemon = "/usr/libexec/udisks2/udisksd";

// Without udevd (a container) nothing marks a new device as set up, and udisksd
// passes over devices that are not. The mark is taken back afterwards.
class TUdevMark {
 public:
  explicit TUdevMark(const std::string& strDevice) {
    const std::string strNumbers = FirstLine("/sys/class/block/" + fs::path(strDevice).filename().string() + "/dev");
    FpathRecord = fs::path("/run/udev/data") / ("b" + strNumbers);
    std::error_code ec;
    if (strNumbers.empty() || fs::exists(FpathRecord, ec)) return;
    fs::create_directories(FpathRecord.parent_path(), ec);
    FlMade = static_cast<bool>(std::ofstream(FpathRecord) << "I:1\n");
  }
  ~TUdevMark() {
    std::error_code ec;
    if (FlMade) fs::remove(FpathRecord, ec);
  }
  TUdevMark(const TUdevMark&) = delete;
  TUdevMark& operator=(const TUdevMark&) = delete;

 private:
  static std::string FirstLine(const std::string& strFile) {
    std::ifstream in(strFile);
    std::string strLine;
    std::getline(in, strLine);
    return strLine;
  }
  fs::path FpathRecord;
  bool FlMade = false;
};

// The device node's permissions, taken away for as long as this lives.
class TNoAccess {
 public:
  explicit TNoAccess(std::string strDevice) : FstrDevice(std::move(strDevice)) {
    struct stat st {};
    FlChanged = ::stat(FstrDevice.c_str(), &st) == 0 && ::chmod(FstrDevice.c_str(), 0) == 0;
    FintMode = st.st_mode & 07777;
  }
  ~TNoAccess() {
    if (FlChanged) ::chmod(FstrDevice.c_str(), FintMode);
  }
  TNoAccess(const TNoAccess&) = delete;
  TNoAccess& operator=(const TNoAccess&) = delete;

 private:
  std::string FstrDevice;
  mode_t FintMode = 0;
  bool FlChanged = false;
};

class CliRealDeviceTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard();
    AddObjects("card.img", {{2, 0, "Util", 1000}, {1, 2, "DFS226", 16384}});
    fs::copy_file(Path("card.img"), Path("direct.img"));
  }

  // The same change on the image opened directly: the two images must then agree.
  void ExpectSameAsDirect(const std::vector<std::string>& aArgs) {
    aRunPrefix.clear();
    std::vector<std::string> aDirect = {"-d", "direct.img"};
    aDirect.insert(aDirect.end(), aArgs.begin(), aArgs.end());
    ASSERT_EQ(Run(aDirect).intExit, 0);
    EXPECT_EQ(ReadFile("card.img"), ReadFile("direct.img"));
  }
};

TEST_F(CliRealDeviceTest, ZeltoReadsAndWritesACardOnALoopDevice) {
  {
    const TLoopDevice loop(Path("card.img"));
    if (loop.strDevice().empty()) GTEST_SKIP() << "No loop device: " << loop.strProblem();
    TRRun r = Run({"-d", loop.strDevice(), "ls"});
    EXPECT_EQ(r.intExit, 0);
    EXPECT_EQ(r.strErr, "");
    EXPECT_EQ(r.OutLines(), kListing);
    r = Run({"-d", loop.strDevice(), "info"});
    EXPECT_EQ(r.intExit, 0);
    ASSERT_FALSE(r.OutLines().empty());
    EXPECT_EQ(r.OutLines().front(), "Physical size   : 0000100000 bytes");
    r = Run({"-d", loop.strDevice(), "--yes", "rm", "--permanent", "Util"});
    EXPECT_EQ(r.intExit, 0);
    EXPECT_EQ(r.strErr, "");
  }
  ExpectSameAsDirect({"--yes", "rm", "--permanent", "Util"});
}

TEST_F(CliRealDeviceTest, UDisksDaemonOpensALoopDeviceTheSystemRefuses) {
#ifndef ZELTO_UDISKS_STANDIN
  GTEST_SKIP() << "zelto is built without QtDBus, so it has no UDisks2 broker";
#endif
  if (::access(kUDisksDaemon, X_OK) != 0) GTEST_SKIP() << kUDisksDaemon << " is not installed (Debian package udisks2)";
  {
    const TLoopDevice loop(Path("card.img"));
    if (loop.strDevice().empty()) GTEST_SKIP() << "No loop device: " << loop.strProblem();
    const std::string strDevice = loop.strDevice();
    const TUdevMark mark(strDevice);
    // The run as nobody below uses the settings in the test's folder.
    fs::permissions(FDir, fs::perms::all);
    fs::permissions(Path("settings.ini"), fs::perms::all);
    TPrivateSystemBus bus(FDir);
    if (!bus.lRunning()) GTEST_SKIP() << "No private system bus: " << bus.strProblem();
    aExtraEnvironment = {bus.strEnvironment()};
    const TChildProcess daemon({kUDisksDaemon}, {bus.strEnvironment(), "PATH=/usr/sbin:/usr/bin:/sbin:/bin"},
                               Path("udisksd.log"));
    if (!daemon.WaitForOutput("Acquired the name org.freedesktop.UDisks2"))
      GTEST_SKIP() << "udisksd did not start: " << daemon.strOutput();
    const TNoAccess noAccess(strDevice);

    // Root without the power to override file permissions: refused by the system,
    // and udisksd, without polkit, lets uid 0 in.
    aRunPrefix = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"};
    TRRun r = Run({"-d", strDevice, "ls"});
    if (r.strErr.find("does not know the device") != std::string::npos)
      GTEST_SKIP() << "udisksd does not see the loop device here: " << r.strErr;
    EXPECT_EQ(r.intExit, 0);
    EXPECT_EQ(r.strErr, "");
    EXPECT_EQ(r.OutLines(), kListing);
    r = Run({"-d", strDevice, "--yes", "rm", "--permanent", "Util"});
    EXPECT_EQ(r.intExit, 0);
    EXPECT_EQ(r.strErr, "");

    // Any other user is turned away, with what to do instead.
    aRunPrefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    r = Run({"-d", strDevice, "ls"});
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strOut, "");
    EXPECT_EQ(r.strErr, RefusedDeviceError(strDevice,
                                           "UDisks2 was not given permission to open it: Not authorized to perform "
                                           "operation (polkit authority not available and caller is not uid 0)."));
  }
  ExpectSameAsDirect({"--yes", "rm", "--permanent", "Util"});
}

}  // namespace

#endif  // __linux__
