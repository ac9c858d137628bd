// Private buses, loop devices and UDisks2 are Linux things.
#ifdef __linux__

#include "PrivateBusSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Long enough for a daemon on a busy machine; only a broken setup waits this long.
constexpr auto kStartLimit = std::chrono::seconds(20);

// Gives the device broker tests a D-Bus system bus of their own, child processes and loop devices,
// tied to the lifetime of C++ objects. TPrivateSystemBus writes a configuration, starts the daemon
// through TChildProcess and waits until the socket path appears in its log file. TLoopDevice
// attaches and detaches an image by way of RunShell. The bus and the loop device report failure as
// a problem text instead of throwing, so callers must look at it before use.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string RefusedDeviceError(const std::string& strDevice, const std::string& strBroker) {
  return "Error - Could not open device '" + strDevice + "'\nPermission denied\n" + strBroker +
         "\nTo open card readers without asking, join the 'disk' group (then log in again) or run the program as "
         "root.\n";
}

bool RunShell(const std::string& strCommand, std::string& strOutput) {
  strOutput.clear();
  // The redirection puts error messages into the same text, so a caller can show why a command
  // failed.
  FILE* pPipe = ::popen((strCommand + " 2>&1").c_str(), "r");
  if (!pPipe) return false;
  char aBuffer[256];
  while (std::fgets(aBuffer, sizeof aBuffer, pPipe)) strOutput += aBuffer;
  // Waits for the command to end. The newlines are cut afterwards so that a one-line answer such
  // as /dev/loop0 can be used as a path.
  const int intStatus = ::pclose(pPipe);
  while (!strOutput.empty() && strOutput.back() == '\n') strOutput.pop_back();
  // A command ended by a signal has no exit code, so WIFEXITED must be asked first.
  return WIFEXITED(intStatus) && WEXITSTATUS(intStatus) == 0;
}

TChildProcess::TChildProcess(const std::vector<std::string>& aArgv, const std::vector<std::string>& aEnvironment,
                             const fs::path& pathOutput)
    : FpathOutput(pathOutput) {
  // execve wants pointers to writable characters. They point into these copies, which must not
  // change once the pointers are taken.
  std::vector<std::string> aArgs = aArgv, aEnv = aEnvironment;
  std::vector<char*> apArgv, apEnv;
  for (std::string& s : aArgs) apArgv.push_back(s.data());
  for (std::string& s : aEnv) apEnv.push_back(s.data());
  // execve finds the end of both lists by a null pointer.
  apArgv.push_back(nullptr);
  apEnv.push_back(nullptr);
  // The lists are built before the fork, so the child makes nothing but system calls until execve.
  FintPid = ::fork();
  if (FintPid == 0) {
    const int fdIn = ::open("/dev/null", O_RDONLY);
    const int fdOut = ::open(pathOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and stream buffers inherited from the test program, which
    // would otherwise run or be written twice.
    if (fdIn < 0 || fdOut < 0) ::_exit(127);
    ::dup2(fdIn, 0);
    ::dup2(fdOut, 1);
    ::dup2(fdOut, 2);
    ::execve(apArgv[0], apArgv.data(), apEnv.data());
    ::_exit(127);
  }
}

TChildProcess::~TChildProcess() {
  // After a failed fork the number is -1, and kill with -1 would signal every process the user may
  // signal.
  if (FintPid <= 0) return;
  ::kill(FintPid, SIGTERM);
  int intStatus = 0;
  ::waitpid(FintPid, &intStatus, 0);
}

std::string TChildProcess::strOutput() const { return ReadText(FpathOutput); }

bool TChildProcess::WaitForOutput(const std::string& strText) const {
  const auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < end) {
    // Looks at the output before asking whether the process ended, so text already written counts
    // even if it has gone.
    if (strOutput().find(strText) != std::string::npos) return true;
    int intStatus = 0;
    // With WNOHANG, 0 means still running; another result means that it ended or cannot be waited
    // for.
    if (FintPid <= 0 || ::waitpid(FintPid, &intStatus, WNOHANG) != 0) return false;  // it ended
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TPrivateSystemBus::TPrivateSystemBus(const fs::path& pathDir) : FpathSocket(pathDir / "system_bus_socket") {
  const char* const strDaemon = "/usr/bin/dbus-daemon";
  if (::access(strDaemon, X_OK) != 0) {
    FstrProblem = std::string(strDaemon) + " is not installed (Debian package dbus)";
    return;
  }
  const fs::path pathConfig = pathDir / "bus.conf";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the daemon reads it.
  std::ofstream(pathConfig) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig>\n"
                               "  <type>system</type>\n"
                               "  <listen>unix:path="
                            << FpathSocket.string()
                            << "</listen>\n"
                               "  <auth>EXTERNAL</auth>\n"
                               "  <policy context=\"default\">\n"
                               "    <allow user=\"*\"/>\n"
                               "    <allow own=\"*\"/>\n"
                               "    <allow send_destination=\"*\"/>\n"
                               "    <allow receive_sender=\"*\"/>\n"
                               "  </policy>\n"
                               "</busconfig>\n";
  // --nofork keeps the daemon in the child itself, where SIGTERM reaches it. --print-address
  // writes the address, with the socket path in it, to the log once the bus listens.
  FpDaemon = std::make_unique<TChildProcess>(
      std::vector<std::string>{strDaemon, "--nofork", "--print-address", "--config-file=" + pathConfig.string()},
      std::vector<std::string>{"PATH=/usr/bin:/bin"}, pathDir / "bus.log");
  if (!FpDaemon->WaitForOutput(FpathSocket.string()))
    FstrProblem = "dbus-daemon did not start: " + FpDaemon->strOutput();
}

TLoopDevice::TLoopDevice(const fs::path& pathImage) {
  std::string strOutput;
  if (::geteuid() != 0) {
    FstrProblem = "attaching a loop device needs root";
  } else if (!RunShell("/usr/sbin/losetup -f --show '" + pathImage.string() + "'", strOutput) ||
             strOutput.rfind("/dev/loop", 0) != 0) {
    FstrProblem = "losetup could not attach the image: " + strOutput;
  } else {
    // RunShell has cut the newline, so this is the bare device path.
    FstrDevice = strOutput;
  }
}

TLoopDevice::~TLoopDevice() {
  std::string strOutput;
  // An empty name means that nothing was attached.
  if (!FstrDevice.empty()) RunShell("/usr/sbin/losetup -d " + FstrDevice, strOutput);
}

#endif  // __linux__
