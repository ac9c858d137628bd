#include <string>
#include <vector>

#include "cli/CliCommand.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>

namespace {

// The arguments as UTF-8: the narrow argv holds them in the ANSI code page, which
// loses every name outside it.
std::vector<std::string> WideArguments() {
  std::vector<std::string> aArgs;
  int intCount = 0;
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> pArgv(CommandLineToArgvW(GetCommandLineW(), &intCount),
                                                            &LocalFree);
  if (!pArgv) return aArgs;
  for (int i = 1; i < intCount; ++i) {
    const wchar_t* pArg = pArgv.get()[i];
    const int n = WideCharToMultiByte(CP_UTF8, 0, pArg, -1, nullptr, 0, nullptr, nullptr);
    std::string str(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, pArg, -1, str.data(), n, nullptr, nullptr);
    aArgs.push_back(std::move(str));
  }
  return aArgs;
}

}  // namespace

int main() {
  // Output byte for byte: object bytes through "get -o -" and lines ending in LF, as
  // on other systems, instead of the C runtime's text mode.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return RunZelto(WideArguments());
}
#else
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Large work arrays (a full card's catalogue has 65,535 entries) from the heap, where
  // freed ones are used again: mapped afresh, each would cost its page faults and an
  // unmap, and loading a full card makes several.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
  std::vector<std::string> aArgs;
  for (int i = 1; i < argc; ++i) aArgs.emplace_back(argv[i]);
  return RunZelto(aArgs);
}
#endif
