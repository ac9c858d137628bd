#pragma once
// Every PC file a command writes for the user (saved objects, backup indexes and
// images, recovered card images, catalogue backups, drag and emulator files) goes
// through here. The target is never the card in use; the bytes go to a new file under
// a passing name in the same folder, are made durable, and only then take the final
// name, so a kill never leaves half a file under it. Replacing (when allowed) is that
// rename: only a regular file is replaced, never a link, folder or device, and
// nothing is ever truncated in place.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pcfiles/NewPCFile.h"
#include "core/ui/UserMessages.h"

namespace zelto {

enum class TOutputProblem {
  None,
  Exists,      // something has the name and replacing was not allowed
  IsTheCard,   // the name is the card in use
  NotRegular,  // a link, folder, device or pipe has the name
};

struct TROutputCheck {
  TOutputProblem problem = TOutputProblem::None;
  std::string strText;  // the message for it, empty for None
};

// What stands in the way of writing strPath (lReplace: an existing regular file may be
// replaced) while strCardDevice is the card. "The file '<path>' exists already." for
// Exists; the others say what the name is and that nothing was written.
TROutputCheck CheckOutputPath(const std::string& strPath, bool lReplace, const std::string& strCardDevice);

class TOutputFile {
 public:
  TOutputFile() = default;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Checks the target and creates the passing file beside it. False with the problem
  // or "Could not create file '<path>'." and the reason shown.
  bool Create(const std::string& strPath, bool lReplace, const std::string& strCardDevice, TUserMessages& rMessages);
  // False, with "Could not write file '<path>'." and the reason shown, and the passing
  // file removed.
  bool Write(const void* pData, std::size_t intCount, TUserMessages& rMessages);
  // The same at an offset, and the file's length, for files not written in order.
  bool WriteAt(std::uint64_t intOffset, const void* pData, std::size_t intCount, TUserMessages& rMessages);
  bool SetLength(std::uint64_t intLength, TUserMessages& rMessages);
  // Makes the file durable, checks the target again and gives it its name. False with
  // the reason shown, the passing file removed.
  bool Commit(TUserMessages& rMessages);
  // Drops what was written; the target stays as it was.
  void Discard() { FrFile.Discard(); }
  const std::string& strPath() const { return FstrPath; }

 private:
  bool Failed(const std::string& strReason, TUserMessages& rMessages);

  TNewPCFile FrFile;
  std::string FstrPath;
  std::string FstrCardDevice;
  bool FlReplace = false;
};

}  // namespace zelto
