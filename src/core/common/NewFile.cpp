#include "core/common/NewFile.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace zelto {

std::FILE* OpenNewFile(const std::filesystem::path& rPath) {
#ifdef _WIN32
  // The C runtime's fopen takes the name in the ANSI code page, and the older ones
  // know no "x" mode.
  const int fd = ::_wopen(rPath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* pFile = ::_fdopen(fd, "wb");
  if (!pFile) ::_close(fd);
  return pFile;
#else
  return std::fopen(rPath.c_str(), "wbx");
#endif
}

}  // namespace zelto
