#pragma once
// Turning PC files into pending objects: collecting the files of dropped or chosen
// paths into the add list, and guessing what each file is (DFS disc image, UEF tape
// image, or else a tool) with its name and its size on the card.

#include <cstddef>
#include <functional>
#include <string>

#include "core/add/RawCatalogueEntry.h"
#include "core/settings/Settings.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// Appends an unanalysed entry for a file, or for every file below a folder (sub-folders
// walked to any depth, names that begin with "." left out, each folder's entries in
// name order). The path is made absolute. A path that is neither a file nor a folder
// adds nothing; a folder that cannot be listed is reported. Returns the number of
// entries appended.
std::size_t AddPathToList(TAddList& aAddList, const std::string& strPath, TUserMessages& rMessages);
// The same, asking fnCancelled before each file and folder it meets: once it says yes,
// the walk ends with what it has found so far. With pSkipped, the files and folders it
// reported and left out (not regular files, folders that cannot be listed) are added
// to *pSkipped.
std::size_t AddPathToList(TAddList& aAddList, const std::string& strPath, TUserMessages& rMessages,
                          const std::function<bool()>& fnCancelled, std::size_t* pSkipped = nullptr);

// Analyses the entry in place; an entry already analysed passes unchanged. True when it
// became a valid object. Uses the setting lGuessDistributor.
bool AnalyzeFile(TRZelto_RawCatalogueEntry& rEntry, const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages);

// Analyses every entry with a progress display, removing those that fail. Cancel ends
// the run after the entry in hand and removes the entries not analysed. False when it
// was cancelled.
bool AnalyzeFileList(TAddList& aAddList, const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages,
                     TProgress& rProgress);

// A file name as an object name: its first 48 characters in 8-bit characters (UTF-8
// decoded; a character beyond 8 bits becomes "?").
std::string ToolNameFromFileName(const std::string& strFileName);

}  // namespace zelto
