#pragma once
// Loop devices (Linux): a card image file and a loop device over it are one card,
// so a claim on either must meet a claim on the other.

#include <string>
#include <vector>

namespace zelto {

// The loop devices ("/dev/loopN") whose backing file is the file at strPath
// (compared by device and inode, so any name of it counts). None where the
// system has no loop devices or the file can't be looked at.
std::vector<std::string> LoopDevicesOver(const std::string& strPath);

// The backing file of the loop device at strPath; empty when it is none.
std::string LoopBackingFile(const std::string& strPath);

}  // namespace zelto
