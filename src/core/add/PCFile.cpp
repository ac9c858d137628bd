/*
 * Converts between UTF-8 text and file system paths, and reads files through a plain descriptor on
 * Windows and elsewhere. A few wrappers hide the platform calls, so TPCFile needs just one Open
 * and one Read. Open must succeed first: it settles kind and length on the descriptor, after which
 * each Read continues where the last one ended. ReadPCFile joins the two for callers that want all
 * the bytes at once.
 */
#include "core/add/PCFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zelto {
namespace {

std::string ReasonFromErrno(int intErrno, const char* szFallback) {
  return intErrno != 0 ? std::generic_category().message(intErrno) : std::string(szFallback);
}

#ifdef _WIN32
// Binary mode matters: in text mode the runtime would turn CR LF into LF and stop at Ctrl-Z, and
// the bytes read would fall short of the length.
int OpenForReading(const std::filesystem::path& rPath) { return ::_wopen(rPath.c_str(), _O_RDONLY | _O_BINARY); }
int CloseFile(int fd) { return ::_close(fd); }
long long ReadSome(int fd, std::uint8_t* p, std::size_t n) {
  // _read returns an int, so one call is capped at 1 GiB; a 3 GiB request takes at least three
  // rounds of the loop in Read.
  return ::_read(fd, p, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
bool IsRegular(int fd, std::uint64_t& intLength) {
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
  intLength = static_cast<std::uint64_t>(st.st_size);
  return true;
}
#else
// Non-blocking, so that opening a FIFO never waits for a writer.
int OpenForReading(const std::filesystem::path& rPath) {
  return ::open(rPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
int CloseFile(int fd) { return ::close(fd); }
long long ReadSome(int fd, std::uint8_t* p, std::size_t n) { return ::read(fd, p, n); }
bool IsRegular(int fd, std::uint64_t& intLength) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  intLength = static_cast<std::uint64_t>(st.st_size);
  return true;
}
#endif

}  // namespace

std::filesystem::path PathFromText(const std::string& strPath) {
  // The u8string marks the text as UTF-8; from a plain string Windows would assume the local code
  // page.
  return std::filesystem::path(std::u8string(strPath.begin(), strPath.end()));
}

std::string TextFromPath(const std::filesystem::path& rPath) {
  const std::u8string str = rPath.u8string();
  return std::string(str.begin(), str.end());
}

std::string FileNameOf(const std::string& strPath) { return TextFromPath(PathFromText(strPath).filename()); }

// Only the last extension goes: "a.b.ssd" gives "a.b".
std::string BaseNameOf(const std::string& strPath) { return TextFromPath(PathFromText(strPath).stem()); }

TPCFile::~TPCFile() { Close(); }

void TPCFile::Close() {
  if (Ffd >= 0) CloseFile(Ffd);
  // The -1 marks the file as closed, so a second Close, such as the destructor's, does nothing.
  Ffd = -1;
  FintLength = 0;
}

TPCFileRead TPCFile::Open(const std::string& strPath, std::string& strReason) {
  Close();
  strReason.clear();
  const std::filesystem::path path = PathFromText(strPath);
  errno = 0;
  Ffd = OpenForReading(path);
  if (Ffd < 0) {
    // Saved at once, because the folder check below may change errno.
    const int intError = errno;
    if (intError == ENOENT) return TPCFileRead::Missing;
    // Windows refuses to open a folder at all (EACCES); it is named as elsewhere.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      strReason = kNotARegularFile;
      return TPCFileRead::CannotOpen;
    }
    strReason = ReasonFromErrno(intError, "The file cannot be opened");
    return TPCFileRead::CannotOpen;
  }
  std::uint64_t intLength = 0;
  // Outside Windows a folder can be opened read-only, so it is turned away here.
  if (!IsRegular(Ffd, intLength)) {
    Close();
    strReason = kNotARegularFile;
    return TPCFileRead::CannotOpen;
  }
  // A length of exactly 4,294,967,295 still passes; one byte more is TooLarge.
  if (intLength > kMaxPCFileLength) {
    Close();
    return TPCFileRead::TooLarge;
  }
  FintLength = intLength;
  return TPCFileRead::Read;
}

bool TPCFile::Read(std::uint8_t* pBuffer, std::size_t intCount, std::string& strReason) {
  std::size_t intDone = 0;
  while (Ffd >= 0 && intDone < intCount) {
    errno = 0;
    // A call may deliver less than asked: if 4 of 10 bytes arrive, the next round asks for 6 at
    // offset 4.
    const long long intRead = ReadSome(Ffd, pBuffer + intDone, intCount - intDone);
    if (intRead < 0 && errno == EINTR) continue;
    if (intRead <= 0) {
      // A result of 0 is the end of the file, not an error, so 0 is passed on to pick the fallback
      // text.
      strReason = ReasonFromErrno(intRead < 0 ? errno : 0, "The file ended early");
      return false;
    }
    intDone += static_cast<std::size_t>(intRead);
  }
  if (Ffd < 0) strReason = "The file is not open";
  return Ffd >= 0;
}

TPCFileRead ReadPCFile(const std::string& strPath, std::vector<std::uint8_t>& aBytes, std::string& strReason) {
  aBytes.clear();
  TPCFile objFile;
  const TPCFileRead result = objFile.Open(strPath, strReason);
  if (result != TPCFileRead::Read) return result;
  // Sized by the length seen at Open, so bytes appended since then are not read.
  aBytes.resize(static_cast<std::size_t>(objFile.intLength()));
  if (!objFile.Read(aBytes.data(), aBytes.size(), strReason)) {
    aBytes.clear();
    return TPCFileRead::ReadFailed;
  }
  return TPCFileRead::Read;
}

}  // namespace zelto
