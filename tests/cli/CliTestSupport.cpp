/*
 * Starts the zelto program as a child process in a fresh temporary folder and collects its exit
 * code and output. Start sends the child's output to numbered files in that folder, and Finish
 * waits for the child, reads the files and removes them; Run does both in turn. Windows and POSIX
 * have their own Start and Finish with the same contract, where an exit code of -1 means that none
 * was obtained. Card images are made by the program itself, but filled in the test's own process
 * through the card store.
 */
#include "CliTestSupport.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "fakes/FakeMessages.h"

namespace fs = std::filesystem;

// A final line end adds no empty line: "a\nb\n" gives two lines and empty output gives none. Empty
// lines in between are kept.
std::vector<std::string> TRRun::OutLines() const {
  std::vector<std::string> aLines;
  std::istringstream in(strOut);
  for (std::string strLine; std::getline(in, strLine);) aLines.push_back(strLine);
  return aLines;
}

void TCliTest::SetUp() {
#ifdef _WIN32
  std::random_device rRandom;
  // create_directory returns false for a folder that exists already, so another number is drawn
  // until the folder is new.
  do FDir = fs::temp_directory_path() / ("zelto-cli-" + std::to_string(rRandom()));
  while (!fs::create_directory(FDir));
#else
  std::string strTemplate = (fs::temp_directory_path() / "zelto-cli-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so FDir can take the string only after
  // the call.
  ASSERT_NE(::mkdtemp(strTemplate.data()), nullptr);
  FDir = strTemplate;
#endif
  // A drive that is set (empty) keeps the command from probing the machine's drives.
  WriteSettings("[General]\nMMCDrive=\n");
}

void TCliTest::TearDown() {
#ifdef _WIN32
  // An ended run's working folder and files stay held until the system has closed its
  // handles, a moment after the exit is reported.
  std::error_code ec;
  // remove_all returns -1 on an error. 100 tries 50 ms apart give the system about 5 seconds.
  for (int intTry = 0; intTry < 100 && fs::remove_all(FDir, ec) == static_cast<std::uintmax_t>(-1); ++intTry)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ec) << ec.message();
#else
  fs::remove_all(FDir);
#endif
}

namespace {

// Binary mode keeps line ends as they were written. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TRRun TCliTest::Run(const std::vector<std::string>& aArgs) const { return Finish(Start(aArgs)); }

#ifdef _WIN32
namespace {

// The bytes of the string are taken as UTF-8, whatever the system's code page is.
std::wstring Wide(const std::string& str) { return fs::path(std::u8string(str.begin(), str.end())).wstring(); }

// One argument as CommandLineToArgvW and the C runtime split the command line again.
std::wstring QuotedArgument(const std::wstring& strArg) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!strArg.empty() && strArg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return strArg;
  std::wstring strOut = L"\"";
  // Backslashes are held back until the next character shows what they mean. Before a plain
  // character one stays one; before a quote, one becomes 1 * 2 + 1 = 3, which is read back as a
  // backslash and a literal quote.
  std::size_t intBackslashes = 0;
  for (const wchar_t ch : strArg) {
    if (ch == L'\\') {
      ++intBackslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    strOut.append(ch == L'"' ? intBackslashes * 2 + 1 : intBackslashes, L'\\');
    intBackslashes = 0;
    strOut += ch;
  }
  // An argument that ends in one backslash gets two here; a single one would escape the closing
  // quote and join the next argument on.
  strOut.append(intBackslashes * 2, L'\\');  // before the closing quote
  return strOut + L"\"";
}

// zelto.exe is built beside the test program.
std::wstring ZeltoBinary() {
  std::wstring strSelf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, strSelf.data(), static_cast<DWORD>(strSelf.size()));
    // A path that does not fit returns the full buffer size, so only a smaller count means that
    // the name is whole. Otherwise the buffer doubles, from 260 to 520 and so on.
    if (n < strSelf.size()) {
      strSelf.resize(n);
      break;
    }
    strSelf.resize(strSelf.size() * 2);
  }
  return (fs::path(strSelf).parent_path() / L"zelto.exe").wstring();
}

// The test's own environment, with the settings file replaced.
std::wstring Environment(const std::string& strSettings) {
  std::wstring strBlock;
  const wchar_t* pStrings = GetEnvironmentStringsW();
  for (const wchar_t* p = pStrings; *p; p += std::wcslen(p) + 1) {
    // Variable names ignore case on Windows, hence the comparison without case; the 20 characters
    // include the '='. append stops at the string's null, so push_back puts it back.
    if (_wcsnicmp(p, L"ZELTO_SETTINGS_FILE=", 20) != 0) strBlock.append(p).push_back(L'\0');
  }
  FreeEnvironmentStringsW(const_cast<wchar_t*>(pStrings));
  strBlock.append(L"ZELTO_SETTINGS_FILE=" + Wide(strSettings)).push_back(L'\0');
  // A second null after the last string ends the whole block.
  strBlock.push_back(L'\0');
  return strBlock;
}

HANDLE OpenInheritable(const std::string& strPath, DWORD intAccess, DWORD intCreation) {
  // TRUE makes the handle inheritable; without it the child could not use it as a standard stream.
  SECURITY_ATTRIBUTES rInherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Deleting is shared too: Wine may close the ended child's copies a moment later.
  return CreateFileW(Wide(strPath).c_str(), intAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &rInherit, intCreation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// The 16 is the pipe's buffer in bytes. The ends are not inherited, so a started run holds neither
// of them.
bool TCliTest::MakeGate(int afdGate[2]) { return ::_pipe(afdGate, 16, _O_BINARY | _O_NOINHERIT) == 0; }

TCliTest::TRStarted TCliTest::Start(const std::vector<std::string>& aArgs, int fdGate,
                                    const std::string& strSettings) const {
  // Counted up before use, so runs that overlap write to different files, such as .stdout1 and
  // .stdout2.
  ++FintStarted;
  const std::string strOut = (FDir / (".stdout" + std::to_string(FintStarted))).string();
  const std::string strErr = (FDir / (".stderr" + std::to_string(FintStarted))).string();
  std::wstring strCommandLine = QuotedArgument(ZeltoBinary());
  for (const std::string& strArg : aArgs) strCommandLine += L" " + QuotedArgument(Wide(strArg));
  std::wstring strEnvironment = Environment((FDir / strSettings).string());

  const HANDLE hIn = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE hOut = OpenInheritable(strStdoutPath.empty() ? strOut : strStdoutPath, GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE hErr = OpenInheritable(strErr, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW rStartup{};
  rStartup.cb = sizeof rStartup;
  rStartup.dwFlags = STARTF_USESTDHANDLES;
  rStartup.hStdInput = hIn;
  rStartup.hStdOutput = hOut;
  rStartup.hStdError = hErr;
  PROCESS_INFORMATION rProcess{};
  const bool lStarted =
      hIn != INVALID_HANDLE_VALUE && hOut != INVALID_HANDLE_VALUE && hErr != INVALID_HANDLE_VALUE &&
      CreateProcessW(nullptr, strCommandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | (fdGate >= 0 ? CREATE_SUSPENDED : 0),
                     strEnvironment.data(), FDir.wstring().c_str(), &rStartup, &rProcess);
  // The child has its own copies by now, and if it was not started the handles are of no more use.
  for (const HANDLE h : {hIn, hOut, hErr})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  TRStarted rStarted;
  rStarted.intPid = lStarted ? static_cast<int>(rProcess.dwProcessId) : -1;
  rStarted.strOut = strOut;
  rStarted.strErr = strErr;
  if (!lStarted) return rStarted;
  // The process handle stays open until the last copy of rStarted is gone, since Finish still
  // waits on it.
  rStarted.pProcess = std::shared_ptr<void>(rProcess.hProcess, CloseHandle);
  if (fdGate >= 0) {
    // The process waits suspended until a byte comes through the gate.
    const HANDLE hThread = rProcess.hThread;
    rStarted.pGate = std::make_shared<std::thread>([fdGate, hThread] {
      char chGo = 0;
      ::_read(fdGate, &chGo, 1);
      ResumeThread(hThread);
      CloseHandle(hThread);
    });
  } else {
    CloseHandle(rProcess.hThread);
  }
  return rStarted;
}

TRRun TCliTest::Finish(const TRStarted& rStarted) const {
  TRRun r;
  // The thread must have resumed the process before the wait below can end. Joining it also
  // matters because destroying a joinable std::thread ends the test program.
  if (rStarted.pGate && rStarted.pGate->joinable()) rStarted.pGate->join();
  DWORD intExit = 0;
  if (rStarted.pProcess && WaitForSingleObject(rStarted.pProcess.get(), INFINITE) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(rStarted.pProcess.get(), &intExit))
    r.intExit = static_cast<int>(intExit);
  r.strOut = ReadAll(rStarted.strOut);
  r.strErr = ReadAll(rStarted.strErr);
  // A removed file stays listed until the ended run's handles are closed, a moment
  // after the exit is reported; the test must not find it in the folder.
  for (int intTry = 0; intTry < 100; ++intTry) {
    std::error_code ec;
    fs::remove(rStarted.strOut, ec);
    fs::remove(rStarted.strErr, ec);
    // Both files must be gone before the loop stops early; otherwise it gives up after 100 tries,
    // about 2 seconds.
    if (!fs::exists(rStarted.strOut, ec) && !fs::exists(rStarted.strErr, ec)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return r;
}
#else
// O_CLOEXEC closes both ends at execve. The child reads its byte before that, while it still has
// the descriptor.
bool TCliTest::MakeGate(int afdGate[2]) { return ::pipe2(afdGate, O_CLOEXEC) == 0; }

TCliTest::TRStarted TCliTest::Start(const std::vector<std::string>& aArgs, int fdGate,
                                    const std::string& strSettings) const {
  ++FintStarted;
  const std::string strOut = (FDir / (".stdout" + std::to_string(FintStarted))).string();
  const std::string strErr = (FDir / (".stderr" + std::to_string(FintStarted))).string();
  // A prefix comes first and is then what execve runs. execve does not search PATH, so its first
  // word must be a path.
  std::vector<std::string> aArgv = aRunPrefix;
  aArgv.push_back(strProgram.empty() ? ZELTO_BINARY : strProgram);
  aArgv.insert(aArgv.end(), aArgs.begin(), aArgs.end());
  // These pointers go into the strings of aArgv, which must not change from here on.
  std::vector<char*> apArgv;
  for (std::string& s : aArgv) apArgv.push_back(s.data());
  apArgv.push_back(nullptr);
  // The environment is built anew and not inherited, so the user's own settings and language
  // cannot change a result.
  std::vector<std::string> aEnv = {"HOME=" + FDir.string(), "LC_ALL=C", "PATH=/usr/bin:/bin"};
  if (!lNativeSettings) aEnv.push_back("ZELTO_SETTINGS_FILE=" + (FDir / strSettings).string());
  aEnv.insert(aEnv.end(), aExtraEnvironment.begin(), aExtraEnvironment.end());
  std::vector<char*> apEnv;
  for (std::string& s : aEnv) apEnv.push_back(s.data());
  apEnv.push_back(nullptr);

  // All strings and arrays are built before the fork, so the child allocates no memory of its own
  // before execve.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fdIn = ::open("/dev/null", O_RDONLY);
    // strStdoutPath is neither created nor emptied, so it must exist. It is opened before the
    // chdir, so a relative path counts from the test program's folder.
    const int fdOut = strStdoutPath.empty() ? ::open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                            : ::open(strStdoutPath.c_str(), O_WRONLY);
    const int fdErr = ::open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 127 marks a failed preparation. _exit leaves without flushing the test program's
    // copied buffers.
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
      // An ignored signal stays ignored across execve. The limit holds for the captured output
      // files too.
      const struct rlimit rLimit = {intFileSizeLimit, intFileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &rLimit);
    }
    char chGo = 0;
    // Read last, so that only execve is left once the byte comes. Each run takes one byte, so
    // three waiting runs need three.
    if (fdGate >= 0 && ::read(fdGate, &chGo, 1) != 1) ::_exit(127);
    ::execve(apArgv[0], apArgv.data(), apEnv.data());
    ::_exit(127);
  }
  return TRStarted{static_cast<int>(pid), strOut, strErr};
}

TRRun TCliTest::Finish(const TRStarted& rStarted) const {
  TRRun r;
  int intStatus = 0;
  // After a failed fork intPid is -1, which waitpid would take as any child. A run ended by a
  // signal keeps the exit code -1.
  if (rStarted.intPid > 0 && ::waitpid(rStarted.intPid, &intStatus, 0) == rStarted.intPid && WIFEXITED(intStatus)) {
    r.intExit = WEXITSTATUS(intStatus);
  }
  r.strOut = ReadAll(rStarted.strOut);
  r.strErr = ReadAll(rStarted.strErr);
  fs::remove(rStarted.strOut);
  fs::remove(rStarted.strErr);
  return r;
}

#endif

std::string TCliTest::MakeCard(const std::string& strName, const std::string& strSize) const {
  const TRRun r = Run({"mkimage", strName, strSize});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  return strName;
}

// The data can be worked out again from name and size alone. For "-v" the seed is 45 * 31 + 118 =
// 1513, so the bytes begin 233, 240, 247, 254, 5 and repeat after 256.
std::vector<std::uint8_t> TCliTest::Pattern(const std::string& strName, std::uint32_t intSize) {
  std::vector<std::uint8_t> aData(intSize);
  std::uint32_t intSeed = 0;
  for (const char c : strName) intSeed = intSeed * 31 + static_cast<unsigned char>(c);
  for (std::uint32_t i = 0; i < intSize; ++i) aData[i] = static_cast<std::uint8_t>((i * 7 + intSeed) & 0xFF);
  return aData;
}

// Uses default settings, not the test's settings file. A failed ASSERT leaves only this helper,
// and the calling test goes on with the failure recorded.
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
  // Flushed so that the runs that follow find the objects in the image file.
  ASSERT_TRUE(rZelto.FlushMMCDevice());
  ASSERT_TRUE(rMessages.aShown.empty());
}

// The temporary stream is closed at the end of the statement, so the next run reads the complete
// file.
void TCliTest::WriteSettings(const std::string& strIni) const { std::ofstream(FDir / "settings.ini") << strIni; }

std::string TCliTest::ReadSettings() const { return ReadAll(FDir / "settings.ini"); }

std::vector<std::uint8_t> TCliTest::ReadFile(const std::string& strName) const {
  const std::string str = ReadAll(FDir / strName);
  return std::vector<std::uint8_t>(str.begin(), str.end());
}

void TCliTest::Write(const std::string& strRelative, const std::vector<std::uint8_t>& aBytes) const {
  std::filesystem::create_directories(Path(strRelative).parent_path());
  std::ofstream file(Path(strRelative), std::ios::binary);
  file.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}
