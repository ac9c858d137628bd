#pragma once
// Writing the image an emulator is started on. The image goes into a folder of the
// user's own (never a fixed name in the shared temporary folder, where another user
// could plant a link), is created there as a new file under a free name and only
// then renamed into place, so a run never truncates the file that an emulator of an
// earlier run still has open.

#include <cstdint>
#include <string>
#include <vector>

#include "core/card/Zelto.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// The file name of the image, before its extension.
inline constexpr char kEmulatorImageName[] = "ZeltoEmulatorImage";

// The user's private folder below strTempFolder (the system's temporary folder when
// empty): created with access for the user alone, or, when present, checked to be a
// real folder (no link) that the user owns and nobody else may enter. strFolder is
// its path; false when it cannot be used, with strReason saying why.
bool EmulatorImageFolder(const std::string& strTempFolder, std::string& strFolder, std::string& strReason);

// Writes aBytes as kEmulatorImageName + strExtension into strFolder, replacing an
// earlier image by a rename; never the card strCardDevice, a link or a device. The path
// written, or empty with strReason set (no file is left behind then).
std::string WriteEmulatorImageFile(const std::string& strFolder, const std::string& strExtension,
                                   const std::vector<std::uint8_t>& aBytes, std::string& strReason,
                                   const std::string& strCardDevice = {});

// Reads the object and writes its emulator image (EmulatorImage.h) into the private
// folder below strTempFolder. The path of the image, or empty when it could not be
// made: the failed read, or "Could not create temporary file '<path>'." with the
// reason on a line of its own, has been shown.
std::string MakeEmulatorImage(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const std::string& strTempFolder,
                              TUserMessages& rMessages);

}  // namespace zelto
