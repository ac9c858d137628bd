#pragma once
// Runs the zelto binary in a temporary folder with its own settings file, and
// builds card images for it with the card store itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/card/ZeltoRecords.h"

struct TRRun {
  int intExit = -1;
  std::string strOut;
  std::string strErr;
  std::vector<std::string> OutLines() const;
};

struct TRTestObject {
  std::uint8_t intMain;
  std::uint8_t intSub;
  std::string strName;
  std::uint32_t intSize;
};

class TCliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // zelto with these arguments, in the test's folder, stdin from /dev/null.
  TRRun Run(const std::vector<std::string>& aArgs) const;
  // The same, started and left running: with a gate (the read end of a pipe) it
  // waits for one byte on it before it starts, so that several runs can be let
  // go together; runs meant to overlap each want a settings file of their own,
  // since the settings' lock file makes the later one wait. Finish waits for it
  // and collects what it printed.
  struct TRStarted {
    int intPid = -1;
    std::string strOut, strErr;  // where its output goes
#ifdef _WIN32
    std::shared_ptr<void> pProcess;      // the process handle
    std::shared_ptr<std::thread> pGate;  // lets the suspended process go when the gate opens
#endif
  };
  TRStarted Start(const std::vector<std::string>& aArgs, int fdGate = -1,
                  const std::string& strSettings = "settings.ini") const;
  TRRun Finish(const TRStarted& rStarted) const;
  // A gate for Start: a pipe whose read end the started runs wait on. False when
  // the pipe cannot be made.
  static bool MakeGate(int afdGate[2]);
  // A formatted card image made by "zelto mkimage".
  std::string MakeCard(const std::string& strName = "card.img", const std::string& strSize = "1M") const;
  // Adds objects with the card store (reuse of deleted space on); their data is Pattern(name, size).
  void AddObjects(const std::string& strCard, const std::vector<TRTestObject>& aObjects) const;
  // Lines of the settings file; WriteSettings replaces it.
  void WriteSettings(const std::string& strIni) const;
  std::string ReadSettings() const;

  static std::vector<std::uint8_t> Pattern(const std::string& strName, std::uint32_t intSize);
  std::vector<std::uint8_t> ReadFile(const std::string& strName) const;
  // A PC file in the test folder (folders made as needed).
  void Write(const std::string& strRelative, const std::vector<std::uint8_t>& aBytes) const;
  // What add prints behind an object's line: the file and what it became.
  std::string From(const std::string& strRelative, const std::string& strWrittenAs) const {
    return "  from " + Path(strRelative).string() + ": " + strWrittenAs;
  }
  // With the system's separators, as zelto names the paths it found.
  std::filesystem::path Path(const std::string& strName) const {
    return FDir / std::filesystem::path(strName).make_preferred();
  }

  std::filesystem::path FDir;
  // When not 0, the address space of every run is limited to this many bytes, as a
  // machine short of memory would limit it.
  std::uint64_t intAddressSpaceLimit = 0;
  // For the runs that follow: standard output goes there instead (e.g. /dev/full), and
  // files can grow to this many bytes only (0: no limit), as on a PC disk that is full.
  std::string strStdoutPath;
  std::uint64_t intFileSizeLimit = 0;
  // For the runs that follow: a command that runs zelto (e.g. setpriv with its
  // options), and more NAME=VALUE pairs for the environment.
  std::vector<std::string> aRunPrefix;
  std::vector<std::string> aExtraEnvironment;
  // For the runs that follow (POSIX): the user's own settings under HOME (the test's
  // folder) instead of the test's settings file, and another zelto program to run.
  bool lNativeSettings = false;
  std::string strProgram;

 private:
  mutable int FintStarted = 0;  // names each run's output files
};
