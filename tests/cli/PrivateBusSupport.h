#pragma once
// What the tests of the device broker need from the machine: a private system
// bus, helper processes on it, and loop devices; each gives up what it holds
// when it goes.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A process started with the given environment, its standard output and error
// going to strOutput; ended (SIGTERM) and waited for when the object goes.
class TChildProcess {
 public:
  TChildProcess(const std::vector<std::string>& aArgv, const std::vector<std::string>& aEnvironment,
                const std::filesystem::path& pathOutput);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  // Waits until its output holds strText; false when it ended or did not say it in time.
  bool WaitForOutput(const std::string& strText) const;
  std::string strOutput() const;

 private:
  pid_t FintPid = -1;
  std::filesystem::path FpathOutput;
};

// dbus-daemon on a socket in strDir, as a system bus that lets every user do
// everything. strProblem says why there is none.
class TPrivateSystemBus {
 public:
  explicit TPrivateSystemBus(const std::filesystem::path& pathDir);
  bool lRunning() const { return FstrProblem.empty(); }
  const std::string& strProblem() const { return FstrProblem; }
  // DBUS_SYSTEM_BUS_ADDRESS=... for a process that is to use it.
  std::string strEnvironment() const { return "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + FpathSocket.string(); }

 private:
  std::filesystem::path FpathSocket;
  std::string FstrProblem;
  std::unique_ptr<TChildProcess> FpDaemon;
};

// An image file attached to a free loop device; detached when the object goes.
class TLoopDevice {
 public:
  explicit TLoopDevice(const std::filesystem::path& pathImage);
  ~TLoopDevice();
  TLoopDevice(const TLoopDevice&) = delete;
  TLoopDevice& operator=(const TLoopDevice&) = delete;
  const std::string& strDevice() const { return FstrDevice; }
  const std::string& strProblem() const { return FstrProblem; }

 private:
  std::string FstrDevice;  // "/dev/loopN", empty when attaching failed
  std::string FstrProblem;
};

// What zelto says when the system refused strDevice and then the broker said strBroker.
std::string RefusedDeviceError(const std::string& strDevice, const std::string& strBroker);

// The output of a shell command line and whether it ended with 0.
bool RunShell(const std::string& strCommand, std::string& strOutput);
