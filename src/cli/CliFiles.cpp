#include "cli/CliFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/add/PCFile.h"
#include "core/common/NewFile.h"

std::string SafeFileName(const std::string& strObjectName) {
  std::string strName;
  for (const char c : strObjectName) {
    const auto u = static_cast<unsigned char>(c);
#ifdef _WIN32
    const bool lForbidden = std::strchr("<>:\"|?*", c) != nullptr;
#else
    const bool lForbidden = false;
#endif
    strName += (c == '/' || c == '\\' || u < 32 || u == 127 || lForbidden) ? '_' : c;
  }
  if (strName.find_first_not_of('.') == std::string::npos)
    strName = std::string(strName.size() ? strName.size() : 1, '_');
  return strName;
}

namespace {

std::string Reason(int intError) { return std::strerror(intError); }

}  // namespace

TOutputFile::~TOutputFile() {
  if (!FlCommitted) Discard();
}

void TOutputFile::Discard() {
  if (FpFile) std::fclose(FpFile);
  FpFile = nullptr;
  if (!FstrWritten.empty()) {
    std::error_code ec;
    std::filesystem::remove(zelto::PathFromText(FstrWritten), ec);
  }
  FstrWritten.clear();
}

bool TOutputFile::Create(const std::string& strPath, bool lReplace, TUserMessages& rMessages) {
  FstrPath = strPath;
  if (!lReplace) {
    // "x": fails when anything, a link included, is already there.
    FpFile = zelto::OpenNewFile(zelto::PathFromText(strPath));
    if (!FpFile) {
      rMessages.Error("Could not create file '" + strPath + "'.\n" + Reason(errno));
      return false;
    }
    FstrWritten = strPath;
    return true;
  }
  std::random_device rRandom;
  int intError = 0;
  for (int intTry = 0; intTry < 16 && !FpFile; ++intTry) {
    const std::string strTemporary = strPath + ".zelto-" + std::to_string(rRandom() % 1000000);
    FpFile = zelto::OpenNewFile(zelto::PathFromText(strTemporary));
    if (FpFile)
      FstrWritten = strTemporary;
    else
      intError = errno;
    if (intError != EEXIST && !FpFile) break;
  }
  if (!FpFile) {
    rMessages.Error("Could not create file '" + strPath + "'.\n" + Reason(intError));
    return false;
  }
  return true;
}

bool TOutputFile::Write(const void* pBuffer, std::size_t intCount, TUserMessages& rMessages) {
  if (!FpFile) return false;
  if (intCount == 0 || std::fwrite(pBuffer, 1, intCount, FpFile) == intCount) return true;
  rMessages.Error("Could not write file '" + FstrPath + "'.\n" + Reason(errno));
  Discard();
  return false;
}

bool TOutputFile::Commit(TUserMessages& rMessages) {
  if (!FpFile) return false;
  const bool lClosed = std::fflush(FpFile) == 0;
  const int intError = errno;
  const bool lClosedToo = std::fclose(FpFile) == 0;
  FpFile = nullptr;
  if (!lClosed || !lClosedToo) {
    rMessages.Error("Could not write file '" + FstrPath + "'.\n" + Reason(lClosed ? errno : intError));
    Discard();
    return false;
  }
  if (FstrWritten != FstrPath) {
    std::error_code ec;
    std::filesystem::rename(zelto::PathFromText(FstrWritten), zelto::PathFromText(FstrPath), ec);
    if (ec) {
      rMessages.Error("Could not write file '" + FstrPath + "'.\n" + ec.message());
      Discard();
      return false;
    }
  }
  FlCommitted = true;
  return true;
}
