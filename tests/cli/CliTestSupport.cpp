#include "CliTestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "fakes/FakeMessages.h"

namespace fs = std::filesystem;

std::vector<std::string> TRRun::OutLines() const {
  std::vector<std::string> aLines;
  std::istringstream in(strOut);
  for (std::string strLine; std::getline(in, strLine);) aLines.push_back(strLine);
  return aLines;
}

void TCliTest::SetUp() {
  std::string strTemplate = (fs::temp_directory_path() / "zelto-cli-XXXXXX").string();
  ASSERT_NE(::mkdtemp(strTemplate.data()), nullptr);
  FDir = strTemplate;
  // A drive that is set (empty) keeps the command from probing the machine's drives.
  WriteSettings("[General]\nMMCDrive=\n");
}

void TCliTest::TearDown() { fs::remove_all(FDir); }

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TRRun TCliTest::Run(const std::vector<std::string>& aArgs) const { return Finish(Start(aArgs)); }

TCliTest::TRStarted TCliTest::Start(const std::vector<std::string>& aArgs, int fdGate,
                                    const std::string& strSettings) const {
  ++FintStarted;
  const std::string strOut = (FDir / (".stdout" + std::to_string(FintStarted))).string();
  const std::string strErr = (FDir / (".stderr" + std::to_string(FintStarted))).string();
  std::vector<std::string> aArgv = aRunPrefix;
  aArgv.push_back(ZELTO_BINARY);
  aArgv.insert(aArgv.end(), aArgs.begin(), aArgs.end());
  std::vector<char*> apArgv;
  for (std::string& s : aArgv) apArgv.push_back(s.data());
  apArgv.push_back(nullptr);
  std::vector<std::string> aEnv = {"ZELTO_SETTINGS_FILE=" + (FDir / strSettings).string(), "HOME=" + FDir.string(),
                                   "LC_ALL=C", "PATH=/usr/bin:/bin"};
  aEnv.insert(aEnv.end(), aExtraEnvironment.begin(), aExtraEnvironment.end());
  std::vector<char*> apEnv;
  for (std::string& s : aEnv) apEnv.push_back(s.data());
  apEnv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fdIn = ::open("/dev/null", O_RDONLY);
    const int fdOut = strStdoutPath.empty() ? ::open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                            : ::open(strStdoutPath.c_str(), O_WRONLY);
    const int fdErr = ::open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0 || ::chdir(FDir.c_str()) != 0) ::_exit(127);
    ::dup2(fdIn, 0);
    ::dup2(fdOut, 1);
    ::dup2(fdErr, 2);
    if (intAddressSpaceLimit != 0) {
      const struct rlimit rLimit = {intAddressSpaceLimit, intAddressSpaceLimit};
      if (::setrlimit(RLIMIT_AS, &rLimit) != 0) ::_exit(127);
    }
    if (intFileSizeLimit != 0) {
      // A write beyond the limit then fails with EFBIG instead of ending the program.
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit rLimit = {intFileSizeLimit, intFileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &rLimit);
    }
    char chGo = 0;
    if (fdGate >= 0 && ::read(fdGate, &chGo, 1) != 1) ::_exit(127);
    ::execve(apArgv[0], apArgv.data(), apEnv.data());
    ::_exit(127);
  }
  return TRStarted{static_cast<int>(pid), strOut, strErr};
}

TRRun TCliTest::Finish(const TRStarted& rStarted) const {
  TRRun r;
  int intStatus = 0;
  if (rStarted.intPid > 0 && ::waitpid(rStarted.intPid, &intStatus, 0) == rStarted.intPid && WIFEXITED(intStatus)) {
    r.intExit = WEXITSTATUS(intStatus);
  }
  r.strOut = ReadAll(rStarted.strOut);
  r.strErr = ReadAll(rStarted.strErr);
  fs::remove(rStarted.strOut);
  fs::remove(rStarted.strErr);
  return r;
}

std::string TCliTest::MakeCard(const std::string& strName, const std::string& strSize) const {
  const TRRun r = Run({"mkimage", strName, strSize});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  return strName;
}

std::vector<std::uint8_t> TCliTest::Pattern(const std::string& strName, std::uint32_t intSize) {
  std::vector<std::uint8_t> aData(intSize);
  std::uint32_t intSeed = 0;
  for (const char c : strName) intSeed = intSeed * 31 + static_cast<unsigned char>(c);
  for (std::uint32_t i = 0; i < intSize; ++i) aData[i] = static_cast<std::uint8_t>((i * 7 + intSeed) & 0xFF);
  return aData;
}

void TCliTest::AddObjects(const std::string& strCard, const std::vector<TRTestObject>& aObjects) const {
  TZeltoExplorerSettings rSettings;
  rSettings.LoadDefaults("");
  TFakeMessages rMessages;
  TZelto rZelto(rSettings, rMessages);
  ASSERT_TRUE(rZelto.Initialize(rSettings.intMMCCacheSize(), Path(strCard).string()));
  ASSERT_TRUE(rZelto.lValidZelto());
  for (const TRTestObject& r : aObjects) {
    TRZelto_CatalogueEntry rEntry{};
    rEntry.intObjectMaintype = r.intMain;
    rEntry.intObjectSubtype = r.intSub;
    rEntry.intSizeInBytes = r.intSize;
    zelto::SetEntryName(rEntry, r.strName);
    const std::vector<std::uint8_t> aData = Pattern(r.strName, r.intSize);
    ASSERT_TRUE(rZelto.AddObjectToZelto(&rEntry, aData.data(), false)) << r.strName;
  }
  ASSERT_TRUE(rZelto.FlushMMCDevice());
  ASSERT_TRUE(rMessages.aShown.empty());
}

void TCliTest::WriteSettings(const std::string& strIni) const { std::ofstream(FDir / "settings.ini") << strIni; }

std::string TCliTest::ReadSettings() const { return ReadAll(FDir / "settings.ini"); }

std::vector<std::uint8_t> TCliTest::ReadFile(const std::string& strName) const {
  const std::string str = ReadAll(FDir / strName);
  return std::vector<std::uint8_t>(str.begin(), str.end());
}
