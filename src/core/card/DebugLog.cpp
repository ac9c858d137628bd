#include "core/card/DebugLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

TDebugLog::TDebugLog() : FlEnabled(DebuggerPresent()) {}

bool TDebugLog::DebuggerPresent() {
#ifdef _WIN32
  return IsDebuggerPresent() != 0;
#elif defined(__linux__)
  std::ifstream status("/proc/self/status");
  std::string strLine;
  while (std::getline(status, strLine)) {
    if (strLine.rfind("TracerPid:", 0) == 0) {
      return std::strtol(strLine.c_str() + 10, nullptr, 10) != 0;
    }
  }
  return false;
#else
  return false;
#endif
}

std::string TDebugLog::LogPath() {
#ifdef _WIN32
  return "d:\\ZeltoLog.txt";
#else
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec);
  return ((ec ? std::filesystem::path("/tmp") : dir) / "ZeltoLog.txt").string();
#endif
}

void TDebugLog::WriteDebugLog(const std::string& strText) const {
  if (!FlEnabled) return;
  // A log that cannot be written is not worth reporting: it is a development aid.
  std::ofstream log(LogPath(), std::ios::app | std::ios::binary);
  if (!log) return;
  const std::time_t now = std::time(nullptr);
  std::tm tmNow{};
#ifdef _WIN32
  localtime_s(&tmNow, &now);
#else
  localtime_r(&now, &tmNow);
#endif
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%x %X", &tmNow);
  log << stamp << ' ' << strText << "\r\n";
}

void WriteDebugLog(const std::string& strText) { TDebugLog().WriteDebugLog(strText); }
