#include "cli/CliTerminal.h"

#ifdef _WIN32
#include <io.h>
bool IsTerminal(int intFd) { return _isatty(intFd) != 0; }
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
