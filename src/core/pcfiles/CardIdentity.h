#pragma once
// Whether a PC file is the card in use: the same file (device and inode, so a hard
// link or another spelling of the path counts), or, on Linux, the file behind the
// loop device that is the card. A command never writes its output onto the card it
// reads.

#include <string>

namespace zelto {

// strCardDevice is the card's drive name as the store was given it (an image file or
// a device path; a Windows drive letter matches no file). False when either does not
// exist.
bool IsTheCard(const std::string& strPath, const std::string& strCardDevice);

}  // namespace zelto
