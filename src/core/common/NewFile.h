#pragma once
// A file created for binary writing that must not exist yet: fails (errno EEXIST) when
// anything, a link included, has the name. The name is UTF-8 on every system, so
// Windows gets it through the wide API.

#include <cstdio>
#include <filesystem>

namespace zelto {

std::FILE* OpenNewFile(const std::filesystem::path& rPath);

}  // namespace zelto
