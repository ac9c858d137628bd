#include "cli/CliTerminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// _isatty is true for any character device, NUL included; only a console has a mode.
bool IsTerminal(int intFd) {
  DWORD intMode = 0;
  return _isatty(intFd) != 0 && GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(intFd)), &intMode) != 0;
}
#else
#include <unistd.h>
bool IsTerminal(int intFd) { return isatty(intFd) != 0; }
#endif

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <system_error>

bool StandardOutputWritten(std::string& strReason) {
  errno = 0;
  const bool lFlushed = std::cout.flush().good() && std::fflush(stdout) == 0;
  if (!lFlushed && errno != 0) strReason = std::generic_category().message(errno);
  return lFlushed && !std::ferror(stdout);
}
