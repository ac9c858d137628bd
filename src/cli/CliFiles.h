#pragma once
// PC files written by the commands.

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/ui/UserMessages.h"

// An object name made into a file name for the current folder: path separators
// and control characters become "_", and a name of only dots (or none at all)
// becomes underscores, so the file can land nowhere but in the current folder.
std::string SafeFileName(const std::string& strObjectName);

// A file being written. Without lReplace it is created new and never replaces
// an existing file; with lReplace the bytes go to a temporary file beside it
// that takes its place at Commit, so a failure leaves the old file intact.
// Whatever is not committed is removed again.
class TOutputFile {
 public:
  TOutputFile() = default;
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  bool Create(const std::string& strPath, bool lReplace, TUserMessages& rMessages);
  bool Write(const void* pBuffer, std::size_t intCount, TUserMessages& rMessages);
  bool Commit(TUserMessages& rMessages);

 private:
  void Discard();
  std::string FstrPath;     // the file the user sees
  std::string FstrWritten;  // the file being written (FstrPath or the temporary one)
  std::FILE* FpFile = nullptr;
  bool FlCommitted = false;
};
