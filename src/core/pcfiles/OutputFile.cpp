/*
 * Guards a user's output file: the target is checked, the data goes to a passing file beside it,
 * and the target is checked again before the rename. Create keeps the path, the replace choice and
 * the card device so that Commit can repeat the check. A failed write discards the passing file
 * and reports the error once, after which Commit only returns false. Until Commit succeeds,
 * whatever had the final name is left as it was.
 */
#include "core/pcfiles/OutputFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/add/PCFile.h"
#include "core/pcfiles/CardIdentity.h"

namespace zelto {

namespace {

namespace fs = std::filesystem;

std::string WithReason(const std::string& strText, const std::string& strReason) {
  return strReason.empty() ? strText : strText + "\n" + strReason;
}

const char* KindWord(fs::file_type type) {
  switch (type) {
    case fs::file_type::symlink:
      return "a symbolic link";
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    case fs::file_type::fifo:
      return "a pipe";
    default:
      return "not a regular file";
  }
}

}  // namespace

TROutputCheck CheckOutputPath(const std::string& strPath, bool lReplace, const std::string& strCardDevice) {
  TROutputCheck r;
  std::error_code ec;
  // The link itself is examined, not its target. A status that cannot be read gives a type other
  // than not_found, so the path is refused rather than taken as free.
  const fs::file_type type = fs::symlink_status(PathFromText(strPath), ec).type();
  if (type == fs::file_type::not_found) return r;
  // The card first: whatever else is true, this is the answer the user needs.
  if (IsTheCard(strPath, strCardDevice)) {
    r.problem = TOutputProblem::IsTheCard;
    r.strText = "The file '" + strPath + "' is the card in use: it is never written to. Nothing was written.";
  } else if (type != fs::file_type::regular) {
    // Tested before lReplace, so leave to replace covers regular files only, never a folder, link
    // or device.
    r.problem = TOutputProblem::NotRegular;
    r.strText = "The file '" + strPath + "' is " + KindWord(type) + ": it is never replaced. Nothing was written.";
  } else if (!lReplace) {
    r.problem = TOutputProblem::Exists;
    r.strText = "The file '" + strPath + "' exists already.";
  }
  return r;
}

bool TOutputFile::Create(const std::string& strPath, bool lReplace, const std::string& strCardDevice,
                         TUserMessages& rMessages) {
  // Kept even if the check below fails: Failed and Commit use them later.
  FstrPath = strPath;
  FstrCardDevice = strCardDevice;
  FlReplace = lReplace;
  const TROutputCheck rCheck = CheckOutputPath(strPath, lReplace, strCardDevice);
  if (rCheck.problem != TOutputProblem::None) {
    rMessages.Error(rCheck.strText);
    return false;
  }
  std::string strReason;
  // The user's path is the base, so "out.img" is written as "out.img~0" if that is free. It lies
  // in the same folder, which lets Finish rename it.
  if (!FrFile.CreateBeside(strPath, strReason)) {
    rMessages.Error(WithReason("Could not create file '" + strPath + "'.", strReason));
    return false;
  }
  return true;
}

bool TOutputFile::Write(const void* pData, std::size_t intCount, TUserMessages& rMessages) {
  std::string strReason;
  // An empty write succeeds without touching the file, so pData is not looked at then.
  if (intCount == 0 || FrFile.Write(pData, intCount, strReason)) return true;
  return Failed(strReason, rMessages);
}

bool TOutputFile::WriteAt(std::uint64_t intOffset, const void* pData, std::size_t intCount, TUserMessages& rMessages) {
  std::string strReason;
  if (FrFile.WriteAt(intOffset, pData, intCount, strReason)) return true;
  return Failed(strReason, rMessages);
}

bool TOutputFile::SetLength(std::uint64_t intLength, TUserMessages& rMessages) {
  std::string strReason;
  if (FrFile.SetLength(intLength, strReason)) return true;
  return Failed(strReason, rMessages);
}

// Shared end of the three writing methods. Discarding clears the passing path, which is how Commit
// knows that the output is lost; the caller can return the false straight on.
bool TOutputFile::Failed(const std::string& strReason, TUserMessages& rMessages) {
  FrFile.Discard();
  rMessages.Error(WithReason("Could not write file '" + FstrPath + "'.", strReason));
  return false;
}

bool TOutputFile::Commit(TUserMessages& rMessages) {
  // Empty when Create failed, a write failed or the file was already committed. No message is
  // added here.
  if (FrFile.strPath().empty()) return false;
  // What came to have the name while the file was written is judged again.
  const TROutputCheck rCheck = CheckOutputPath(FstrPath, FlReplace, FstrCardDevice);
  if (rCheck.problem != TOutputProblem::None) {
    FrFile.Discard();
    rMessages.Error(rCheck.strText);
    return false;
  }
  std::string strReason;
  // Finish removes the passing file itself when it fails, so no Discard is needed. With FlReplace
  // false it also refuses a name that was taken after the check above.
  if (!FrFile.Finish(FstrPath, strReason, FlReplace)) {
    rMessages.Error(WithReason("Could not write file '" + FstrPath + "'.", strReason));
    return false;
  }
  return true;
}

}  // namespace zelto
