/*
 * Checks how drives that may hold a card are found and which of them is chosen at the start. The
 * first half builds a sysfs-like folder tree with mount and swap tables and passes their paths to
 * ListLinuxCardDisks, so the real disks of the machine play no part. The second half gives
 * PreselectDrive a list of names and a factory of memory devices that open, refuse or report no
 * medium. The two halves share no state.
 */
#include "core/settings/CandidateDrives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "fakes/MemoryBlockDevice.h"

namespace fs = std::filesystem;

namespace {

// A sysfs-like tree in a temporary folder: /sys/block entries are links into a
// device tree, as the kernel lays them out.
class TFakeSysfs {
 public:
  TFakeSysfs() {
    // The test's name is part of the folder name, so that tests running at the same time do not
    // share a tree.
    FRoot = fs::temp_directory_path() /
            ("zelto-sysfs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that broke off may have left, since old disks would show up in the scan.
    fs::remove_all(FRoot);
    fs::create_directories(FRoot / "sys/block");
    fs::create_directories(FRoot / "dev");
    rSources.strSysBlock = (FRoot / "sys/block").string();
    rSources.strMounts = (FRoot / "mounts").string();
    rSources.strMountInfo = (FRoot / "mountinfo").string();
    rSources.strSwaps = (FRoot / "swaps").string();
    // Not inside the fake tree: the expected results and the mount tables name devices as
    // /dev/..., and those names have to match.
    rSources.strDevDir = "/dev";
  }
  ~TFakeSysfs() { fs::remove_all(FRoot); }

  // A disk at devices/<strBus>/block/<name>; strBus is the path of its parent device.
  fs::path AddDisk(const std::string& strName, const std::string& strBus, bool lRemovable, const std::string& strDev,
                   const std::string& strScsiType = "0") {
    // The bus is visible only in this path, not in the /sys/block entry, so the scan has to follow
    // the link to learn it.
    const fs::path disk = FRoot / "sys/devices" / strBus / "block" / strName;
    fs::create_directories(disk / "device");
    fs::create_directories(disk / "holders");
    Write(disk / "removable", lRemovable ? "1\n" : "0\n");
    Write(disk / "dev", strDev + "\n");
    Write(disk / "device/type", strScsiType + "\n");
    // The target is given relative to the folder that holds the link, as in the real /sys/block.
    fs::create_directory_symlink(fs::relative(disk, FRoot / "sys/block"), FRoot / "sys/block" / strName);
    return disk;
  }
  fs::path AddPartition(const fs::path& disk, const std::string& strName, const std::string& strDev) {
    // A partition is a folder inside its disk's folder and has no entry of its own in /sys/block.
    const fs::path part = disk / strName;
    fs::create_directories(part / "holders");
    Write(part / "partition", "1\n");
    Write(part / "dev", strDev + "\n");
    return part;
  }
  void AddHolder(const fs::path& part, const std::string& strHolder) {
    // The name in the holders folder is what counts, so an empty folder will do.
    fs::create_directories(part / "holders" / strHolder);
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the scan reads it.
  void Write(const fs::path& path, const std::string& strText) { std::ofstream(path) << strText; }
  void WriteMounts(const std::string& strText) { Write(rSources.strMounts, strText); }
  void WriteMountInfo(const std::string& strText) { Write(rSources.strMountInfo, strText); }
  void WriteSwaps(const std::string& strText) { Write(rSources.strSwaps, strText); }

  TRLinuxDriveSources rSources;

 private:
  fs::path FRoot;
};

const std::string kUsb = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
const std::string kAta = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
const std::string kMmc = "pci0000:00/0000:00:1c.0/0000:02:00.0/rtsx_pci_sdmmc.0/mmc_host/mmc0/mmc0:aaaa";
const std::string kVirtual = "virtual";
#ifdef _WIN32
// The fake tree's names hold ':' as sysfs names do, which Windows file names cannot.
const char* const kLinuxOnly = "the /sys/block scan runs on Linux only, and sysfs names cannot be Windows file names";
#endif

TEST(CandidateDrivesTest, OffersRemovableUsbAndMmcDisksButNotTheSystemsOwn) {
#ifdef _WIN32
  // Returns from the test before the tree is built, because creating its names would fail on
  // Windows.
  GTEST_SKIP() << kLinuxOnly;
#endif
  TFakeSysfs sys;
  const fs::path sda = sys.AddDisk("sda", kAta, false, "8:0");  // internal disk
  sys.AddPartition(sda, "sda1", "8:1");
  // This disk is offered for its USB bus alone and the next one for its removable flag alone, so
  // either is enough. sda has neither.
  sys.AddDisk("sdb", kUsb, false, "8:16");            // USB card reader, not flagged removable
  sys.AddDisk("sdc", kAta, true, "8:32");             // removable, on an internal bus
  sys.AddDisk("mmcblk0", kMmc, false, "179:0");       // built-in SD slot
  // Boot area and rpmb have the same bus path as the card slot, so only their names can rule them
  // out.
  sys.AddDisk("mmcblk0boot0", kMmc, false, "179:8");  // eMMC boot area
  sys.AddDisk("mmcblk0rpmb", kMmc, false, "179:16");
  sys.AddDisk("loop0", kVirtual, true, "7:0");
  // Device type 5 is a CD-ROM. It rules the drive out although it is removable and on USB.
  sys.AddDisk("sr0", kUsb, true, "11:0", "5");                  // optical drive
  const fs::path sdd = sys.AddDisk("sdd", kUsb, true, "8:48");  // partition mounted by name
  sys.AddPartition(sdd, "sdd1", "8:49");
  const fs::path sde = sys.AddDisk("sde", kUsb, true, "8:64");  // root file system shown as /dev/root
  // The mount table calls this partition /dev/root, which matches no disk. Only the number 8:66 in
  // mountinfo leads back to sde2 and so to sde.
  sys.AddPartition(sde, "sde2", "8:66");
  const fs::path sdf = sys.AddDisk("sdf", kUsb, true, "8:80");  // partition held by the device mapper
  // Neither mount table nor swaps lists sdf1; the holder dm-0 is the only sign that it is in use.
  sys.AddHolder(sys.AddPartition(sdf, "sdf1", "8:81"), "dm-0");
  sys.AddDisk("sdg", kUsb, true, "8:96");   // whole disk used as swap
  sys.AddDisk("sdh", kUsb, true, "8:112");  // whole disk mounted
  const fs::path sdi =
      sys.AddDisk("sdi", kUsb, true, "8:128");  // mounted at a path with a space, seen in mountinfo only
  // Left out of the mounts text below, so that 8:129 in mountinfo has to be enough to rule out
  // sdi.
  sys.AddPartition(sdi, "sdi1", "8:129");
  sys.WriteMounts(
      "proc /proc proc rw 0 0\n"
      "/dev/sdd1 /media/usb vfat rw 0 0\n"
      "/dev/sdh /media/whole ext4 rw 0 0\n"
      "/dev/root / ext4 rw 0 0\n");
  // The third field is the device number. A space in a path is written as the octal code \040, so
  // splitting the line at spaces stays possible.
  sys.WriteMountInfo(
      "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
      "27 1 8:66 / / rw,relatime shared:1 - ext4 /dev/root rw\n"
      "30 27 8:129 / /media/my\\040stick rw - vfat /dev/sdi1 rw\n");
  sys.WriteSwaps(
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
      "/dev/sdg                                partition\t1024\t0\t-2\n");

  // The result is sorted by name, not in the order of adding: mmcblk0 was added after sdb and sdc.
  const std::vector<std::string> aExpected = {"/dev/mmcblk0", "/dev/sdb", "/dev/sdc"};
  EXPECT_EQ(ListLinuxCardDisks(sys.rSources), aExpected);
}

TEST(CandidateDrivesTest, MissingSourcesGiveNoCandidatesOrCountAsEmpty) {
#ifdef _WIN32
  GTEST_SKIP() << kLinuxOnly;
#endif
  TFakeSysfs sys;
  // The sys/block folder exists but is empty, unlike the last check, where the folder itself is
  // missing.
  EXPECT_TRUE(ListLinuxCardDisks(sys.rSources).empty());
  // Tables that cannot be read count as empty, so the disk is taken as not in use.
  sys.AddDisk("sdb", kUsb, true, "8:16");  // no mounts, mountinfo or swaps files at all
  EXPECT_EQ(ListLinuxCardDisks(sys.rSources), std::vector<std::string>{"/dev/sdb"});
  TRLinuxDriveSources rNowhere = sys.rSources;
  rNowhere.strSysBlock += "/does-not-exist";
  EXPECT_TRUE(ListLinuxCardDisks(rNowhere).empty());
}

// Devices by name: "open" answers, "nomedium" opens but has no length, anything else does not open.
TBlockDeviceFactory FakeDrives(const std::map<std::string, std::string>& aKinds) {
  // The map is captured by copy, because the factory is called after the caller's temporary map
  // may be gone.
  return [aKinds](const std::string& strName) {
    auto pCard = std::make_shared<TMemoryCard>(1024 * 1024);
    const auto it = aKinds.find(strName);
    // A name that is not in the map gets an empty kind and so refuses to open.
    const std::string strKind = it == aKinds.end() ? "" : it->second;
    // "nomedium" must open, since its failure has to show only when the length is asked for, as
    // with a card reader that has no card in it.
    pCard->lRefuseOpen = strKind != "open" && strKind != "nomedium";
    pCard->lNoMedium = strKind == "nomedium";
    return std::make_unique<TMemoryBlockDevice>(pCard);
  };
}

// One case: the drives offered, how each behaves, the drive given by name and the drive that must
// be chosen.
struct TRPreselectCase {
  std::vector<std::string> aDrives;
  std::map<std::string, std::string> aKinds;
  std::string strMMCDrive;
  std::string strExpected;
};

class PreselectDriveTest : public ::testing::TestWithParam<TRPreselectCase> {};

TEST_P(PreselectDriveTest, PicksTheLastAnsweringDrive) {
  const TRPreselectCase& c = GetParam();
  const TRCandidateDrives r = PreselectDrive(c.aDrives, c.strMMCDrive, FakeDrives(c.aKinds));
  // Choosing must not drop or reorder drives, even those that do not answer.
  EXPECT_EQ(r.aDrives, c.aDrives);
  EXPECT_EQ(r.strPreselectedDrive(), c.strExpected);
}

// With no drive given by name, the last one that answers wins: E and F open gives F, but F without
// a medium gives E. If none answers, the first in the list is taken. A given drive in the list
// beats later ones, so F wins over G; one that is not in the list, X, gives the first drive E
// although F answers too. An empty list gives an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreselectDriveTest,
    ::testing::Values(TRPreselectCase{{"E", "F"}, {{"E", "open"}}, "", "E"},
                      TRPreselectCase{{"E", "F"}, {{"E", "open"}, {"F", "open"}}, "", "F"},
                      TRPreselectCase{{"E", "F"}, {}, "", "E"},
                      TRPreselectCase{{"E", "F"}, {{"E", "open"}, {"F", "nomedium"}}, "", "E"},
                      TRPreselectCase{{"E", "F"}, {{"E", "nomedium"}, {"F", "nomedium"}}, "", "E"},
                      TRPreselectCase{{"E", "F", "G"}, {{"E", "open"}, {"F", "open"}, {"G", "open"}}, "F", "F"},
                      TRPreselectCase{{"E", "F"}, {{"E", "open"}, {"F", "open"}}, "X", "E"},
                      TRPreselectCase{{}, {}, "", ""}));

}  // namespace
