#pragma once
// PC files written by the commands.

#include <string>

// An object name made into a file name for the current folder: path separators
// and control characters become "_", and a name of only dots (or none at all)
// becomes underscores, so the file can land nowhere but in the current folder.
std::string SafeFileName(const std::string& strObjectName);
