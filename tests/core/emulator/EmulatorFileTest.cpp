// Writing the emulator's image: a private folder of the user's own, no link followed
// at the folder or at the file's name, an earlier image left whole for the emulator
// that still has it open, and a failed read that writes nothing.

#include "core/emulator/EmulatorFile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/emulator/EmulatorImage.h"
#include "fakes/CardFixture.h"
#include "fakes/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

// A file that cannot be opened reads as no bytes, so a missing image fails a comparison with the
// bytes expected of it.
TBytes ReadFile(const std::string& strPath) {
  std::ifstream file(strPath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), {});
}

// Reads through the handle and not the name, so it sees the file that was opened even after the
// name has gone to another one. At most 65536 bytes are read from offset 0; an error or an empty
// file gives no bytes.
TBytes ReadHandle(int intHandle) {
  TBytes a(1 << 16);
  const ssize_t n = ::pread(intHandle, a.data(), a.size(), 0);
  a.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return a;
}

// The effective user id is part of the name, so users sharing one temporary root get different
// folders: id 1000 gives ZeltoExplorer-1000.
std::string PrivateFolder(const TTempFolder& rTemp) {
  return rTemp.Path("ZeltoExplorer-" + std::to_string(::geteuid()));
}

const std::string kReadError = "Error - Could not read from device 'memcard'\nInput/output error";

}  // namespace

TEST(EmulatorFile, TheFolderIsMadeForTheUserAloneAndTheImageWrittenThere) {
  TTempFolder temp;
  std::string strFolder, strReason;
  ASSERT_TRUE(zelto::EmulatorImageFolder(temp.Root().string(), strFolder, strReason)) << strReason;
  EXPECT_EQ(PrivateFolder(temp), strFolder);
  struct stat rStat {};
  // lstat does not follow a link, so the mode checked next belongs to the entry at this very name.
  ASSERT_EQ(0, ::lstat(strFolder.c_str(), &rStat));
  EXPECT_EQ(0700u, rStat.st_mode & 0777);
  const std::string strPath = zelto::WriteEmulatorImageFile(strFolder, ".dsd", {1, 2, 3}, strReason);
  EXPECT_EQ(strFolder + "/ZeltoEmulatorImage.dsd", strPath);
  EXPECT_EQ((TBytes{1, 2, 3}), ReadFile(strPath));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(strFolder), fs::directory_iterator()));  // no temporary left
}

TEST(EmulatorFile, AFolderThatIsALinkOrNotPrivateIsRefused) {
  struct TCase {
    const char* strName;
    int intKind;  // 0 a link to a folder of the user's, 1 a folder open to others, 2 a file
    std::string strReason;
  };
  for (const TCase& t : {TCase{"link", 0, "' is not a folder"}, TCase{"open", 1, "' is open to other users"},
                         TCase{"file", 2, "' is not a folder"}}) {
    SCOPED_TRACE(t.strName);
    TTempFolder temp;
    const std::string strPlanted = PrivateFolder(temp);
    const std::string strTarget = temp.Path("elsewhere");
    fs::create_directory(strTarget);
    // The target is itself private, so in the link case nothing but the link can cause the
    // refusal.
    fs::permissions(strTarget, fs::perms::owner_all);
    if (t.intKind == 0) fs::create_directory_symlink(strTarget, strPlanted);
    if (t.intKind == 1) {
      fs::create_directory(strPlanted);
      // This is mode 0705: the group has no access, so read and search rights for others must be
      // enough for a refusal.
      fs::permissions(strPlanted, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    }
    // temp.Write takes a name below the root, hence only the last part of the planted path.
    if (t.intKind == 2) temp.Write(fs::path(strPlanted).filename().string(), {9});
    std::string strFolder, strReason;
    EXPECT_FALSE(zelto::EmulatorImageFolder(temp.Root().string(), strFolder, strReason));
    // The reason opens with the quoted path and has no full stop; the message of
    // MakeEmulatorImage, checked in the last test, ends it with one.
    EXPECT_EQ("'" + strPlanted + t.strReason, strReason);
    // Anything made through the link would turn up in its target.
    EXPECT_TRUE(fs::is_empty(strTarget));
  }
}

TEST(EmulatorFile, ALinkAtTheImagesNameIsReplacedNotFollowed) {
  TTempFolder temp;
  std::string strFolder, strReason;
  ASSERT_TRUE(zelto::EmulatorImageFolder(temp.Root().string(), strFolder, strReason));
  const std::string strVictim = temp.Write("victim", {7, 7, 7, 7});
  fs::create_symlink(strVictim, strFolder + "/ZeltoEmulatorImage.ssd");
  const std::string strPath = zelto::WriteEmulatorImageFile(strFolder, ".ssd", {1, 2}, strReason);
  ASSERT_FALSE(strPath.empty()) << strReason;
  // is_symlink looks at the name itself. Together with the victim's four unchanged bytes it shows
  // that the name got a new file and was not written through.
  EXPECT_FALSE(fs::is_symlink(strPath));
  EXPECT_EQ((TBytes{1, 2}), ReadFile(strPath));
  EXPECT_EQ((TBytes{7, 7, 7, 7}), ReadFile(strVictim));
}

TEST(EmulatorFile, ASecondRunLeavesTheFirstImageWholeForTheEmulatorThatHasItOpen) {
  TTempFolder temp;
  std::string strFolder, strReason;
  ASSERT_TRUE(zelto::EmulatorImageFolder(temp.Root().string(), strFolder, strReason));
  const std::string strFirst = zelto::WriteEmulatorImageFile(strFolder, ".ssd", {1, 2, 3, 4}, strReason);
  // Holding this handle keeps the first file's contents reachable after its name has passed to the
  // second image.
  const int intEmulator = ::open(strFirst.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(intEmulator, 0);
  const std::string strSecond = zelto::WriteEmulatorImageFile(strFolder, ".ssd", {5, 6}, strReason);
  // Both runs give the same path, so the second image has to be a new file put under the old name.
  // Rewriting the first one in place would make the handle read 5, 6.
  EXPECT_EQ(strFirst, strSecond);
  EXPECT_EQ((TBytes{1, 2, 3, 4}), ReadHandle(intEmulator));
  EXPECT_EQ((TBytes{5, 6}), ReadFile(strSecond));
  ::close(intEmulator);
}

TEST(EmulatorFile, MakeEmulatorImageWritesTheObjectsImage) {
  TTempFolder temp;
  TCardFixture f;
  TZelto& z = f.Formatted();
  TBytes aData(640 * 1024);
  // i * 3 alone repeats every 256 bytes; i / 4096 adds one per 4096-byte stretch, so byte 0 is 0
  // and byte 4096 is 1. The 160 stretches all differ, and one read from the wrong place shows.
  for (std::size_t i = 0; i < aData.size(); ++i) aData[i] = static_cast<std::uint8_t>(i * 3 + i / 4096);
  auto e = MakeEntry(zelto::kTypeImage, zelto::kImageADFS, "DISC", static_cast<std::uint32_t>(aData.size()));
  ASSERT_TRUE(z.AddObjectToZelto(&e, aData.data(), false));
  const std::string strPath = zelto::MakeEmulatorImage(z, *z.aCatalogue().back(), temp.Root().string(), f.rMessages);
  EXPECT_EQ(PrivateFolder(temp) + "/ZeltoEmulatorImage.adl", strPath);
  EXPECT_EQ(aData, ReadFile(strPath));
  EXPECT_TRUE(f.rMessages.aShown.empty());
}

TEST(EmulatorFile, AFailedReadOrWriteShowsWhyAndGivesNoImage) {
  TTempFolder temp;
  TCardFixture f;
  {
    TZelto& z = f.Formatted();
    const TBytes aData(2048, 0x55);
    auto e = MakeEntry(zelto::kTypeImage, zelto::kImageDFS, "DISC", 2048);
    ASSERT_TRUE(z.AddObjectToZelto(&e, aData.data(), false));
    // The object has to be on the card before it is opened again below.
    ASSERT_TRUE(z.FlushMMCDevice(true));
  }
  TZelto& z = f.Open(TCardAccess::Read);
  f.rMessages.aShown.clear();
  // The count of operations so far plus one makes the very next card access fail, which is the
  // first one MakeEmulatorImage causes.
  f.pCard->intFailAnyAt = f.pCard->intOps + 1;
  EXPECT_EQ("", zelto::MakeEmulatorImage(z, *z.aCatalogue().back(), temp.Root().string(), f.rMessages));
  EXPECT_EQ((std::vector<std::string>{kReadError, "Could not read from Zelto."}), f.rMessages.Texts());
  // Not even the private folder exists, so the object is read before anything is made on disk.
  EXPECT_TRUE(fs::is_empty(temp.Root()));

  // The folder taken by a file: nothing is written, and the message names the image.
  f.pCard->intFailAnyAt = 0;
  f.rMessages.aShown.clear();
  temp.Write("ZeltoExplorer-" + std::to_string(::geteuid()), {1});
  EXPECT_EQ("", zelto::MakeEmulatorImage(z, *z.aCatalogue().back(), temp.Root().string(), f.rMessages));
  EXPECT_EQ((std::vector<std::string>{"Could not create temporary file '" + PrivateFolder(temp) +
                                      "/ZeltoEmulatorImage.ssd'.\n\n'" + PrivateFolder(temp) + "' is not a folder."}),
            f.rMessages.Texts());
}

#endif
