// The backup index parser on arbitrary text: nothing may be read outside the input, a
// refused line leaves no objects, and every object line it accepts names a plain image
// file and reads back the same when written again.

#include <cstring>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "core/commands/BackupIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t intSize) {
  using namespace zelto;
  const TRBackupIndex rIndex = ParseBackupIndex(std::string_view(reinterpret_cast<const char*>(pData), intSize));
  if (rIndex.status != TBackupIndexStatus::Objects) FUZZ_CHECK(rIndex.aObjects.empty());
  if (rIndex.status == TBackupIndexStatus::BadLine) FUZZ_CHECK(rIndex.intBadLine >= 2 && !rIndex.strProblem.empty());

  std::size_t intLastLine = 1;
  for (const TRBackupIndexObject& r : rIndex.aObjects) {
    FUZZ_CHECK(r.intLineNumber > intLastLine);
    intLastLine = r.intLineNumber;
    FUZZ_CHECK(r.strName.size() <= kMaxNameLength);
    FUZZ_CHECK(r.strImageFileName.size() == kBackupImageFileNameLength);
    FUZZ_CHECK(r.strImageFileName.find_first_of("/\\:.") == 8);  // only the dot of ".bin"

    // A name without a zero byte survives being written into a line and read back.
    if (r.strName.find('\0') != std::string::npos) continue;
    TRZelto_CatalogueEntry rEntry{};
    rEntry.intObjectMaintype = r.intObjectMaintype;
    rEntry.intObjectSubtype = r.intObjectSubtype;
    rEntry.intSizeInBytes = r.intSizeInBytes;
    SetEntryName(rEntry, r.strName);
    const TRBackupIndex rAgain =
        ParseBackupIndex(std::string(kBackupHeaderText) + "\r\n" + BackupIndexLine(rEntry, 7) + "\r\n");
    FUZZ_CHECK(rAgain.status == TBackupIndexStatus::Objects && rAgain.aObjects.size() == 1);
    FUZZ_CHECK(rAgain.aObjects[0].intObjectMaintype == r.intObjectMaintype);
    FUZZ_CHECK(rAgain.aObjects[0].intObjectSubtype == r.intObjectSubtype);
    FUZZ_CHECK(rAgain.aObjects[0].intSizeInBytes == r.intSizeInBytes);
    FUZZ_CHECK(rAgain.aObjects[0].strName == r.strName);
    FUZZ_CHECK(rAgain.aObjects[0].strImageFileName == BackupImageFileName(7));
  }
  return 0;
}
