#pragma once
// PC files read as files to go into a disc side or onto a tape, named and addressed
// by the .inf files beside them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/files/ObjectFiles.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// The PC files of aPaths, in order. A file's PCFILE.inf, when there is one, gives its
// name, addresses and lock; otherwise its PC name is cleaned to a DFS or tape name and
// the addresses are intLoad and intExec. A .inf named beside its own file is no file
// to put. Nothing after a message.
std::optional<std::vector<TRNewFile>> FilesFromPC(const std::vector<std::string>& aPaths, bool lTape,
                                                  std::uint32_t intLoad, std::uint32_t intExec,
                                                  TUserMessages& rMessages);

}  // namespace zelto
