// zelto reads a plain settings file by itself and loads its Qt part (the settings
// store and the device broker) only when a run needs it; without that part it still
// works on plain settings, and says what it cannot do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliTestSupport.h"

#ifdef __linux__
namespace {

namespace fs = std::filesystem;

class CliQtModuleTest : public TCliTest {
 protected:
  std::string ReadText(const fs::path& rPath) const {
    std::ifstream in(rPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void WriteText(const fs::path& rPath, const std::string& strText) const {
    fs::create_directories(rPath.parent_path());
    std::ofstream(rPath, std::ios::binary) << strText;
  }
  // The first line of "info": its numbers show whether the hex setting was read.
  std::string FirstInfoLine(const std::string& strCard) {
    const TRRun run = Run({"-d", strCard, "info"});
    EXPECT_EQ(run.intExit, 0) << run.strErr;
    return run.OutLines().empty() ? std::string() : run.OutLines().front();
  }
};

constexpr char kHex[] = "Physical size   : 0000100000 bytes";
constexpr char kDecimal[] = "Physical size   :     1,048,576 bytes";

TEST_F(CliQtModuleTest, TheUsersOwnSettingsFileIsReadAndCompleted) {
  const std::string strCard = MakeCard();
  lNativeSettings = true;
  const fs::path pathSettings = FDir / ".config" / "Orvan" / "ZeltoExplorer.conf";
  // The first run writes every default, through the Qt part.
  EXPECT_EQ(FirstInfoLine(strCard), kHex);
  const std::string strComplete = ReadText(pathSettings);
  ASSERT_NE(strComplete.find("ViewerShowNumbersInHex=1\n"), std::string::npos) << strComplete;

  // A plain edit is read, and the file is left as it is.
  std::string strEdited = strComplete;
  strEdited.replace(strEdited.find("ViewerShowNumbersInHex=1"), 24, "ViewerShowNumbersInHex=0");
  WriteText(pathSettings, strEdited);
  EXPECT_EQ(FirstInfoLine(strCard), kDecimal);
  EXPECT_EQ(ReadText(pathSettings), strEdited);

  // A value only QSettings reads (quoted, with a comma) makes the run read it all with
  // Qt: the hex setting still holds, and nothing changes in the file.
  const std::size_t intAt = strEdited.find("EmulatorCLO=$img$\n");
  ASSERT_NE(intAt, std::string::npos) << strEdited;
  strEdited.replace(intAt, 17, "EmulatorCLO=\"-a, $img$\"");
  WriteText(pathSettings, strEdited);
  EXPECT_EQ(FirstInfoLine(strCard), kDecimal);
  EXPECT_EQ(ReadText(pathSettings), strEdited);
}

TEST_F(CliQtModuleTest, WithoutItsQtPartZeltoStillReadsPlainSettings) {
  const std::string strCard = MakeCard();
  // zelto alone in a folder: its Qt part is neither beside it nor in ../lib/zeltoexplorer.
  fs::create_directories(FDir / "alone");
  fs::copy_file(ZELTO_BINARY, FDir / "alone" / "zelto");
  strProgram = (FDir / "alone" / "zelto").string();

  WriteSettings("[General]\nViewerShowNumbersInHex=0\n");
  TRRun run = Run({"-d", strCard, "info"});
  EXPECT_EQ(run.intExit, 0);
  ASSERT_FALSE(run.OutLines().empty());
  EXPECT_EQ(run.OutLines().front(), kDecimal);
  const std::string strNotFound =
      "The part of zelto that uses Qt (libzelto_qtplatform.so) could not be loaded: it was not found.\n";
  // The defaults it would add cannot be saved.
  EXPECT_EQ(run.strErr, "Warning - The settings could not be saved.\n" + strNotFound);

  WriteSettings("[General]\nViewerShowNumbersInHex=0\nEmulatorCLO=\"-a, -b\"\n");
  run = Run({"-d", strCard, "info"});
  EXPECT_EQ(run.intExit, 0);
  ASSERT_FALSE(run.OutLines().empty());
  EXPECT_EQ(run.OutLines().front(), kHex);
  EXPECT_EQ(run.strErr, "Warning - The settings could not be read, so the defaults are used.\n" + strNotFound);
  EXPECT_EQ(ReadSettings(), "[General]\nViewerShowNumbersInHex=0\nEmulatorCLO=\"-a, -b\"\n");
}

}  // namespace
#endif
