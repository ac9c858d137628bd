#pragma once
// What the commands on files inside discs and tapes share: "OBJECT[:SIDE]" arguments,
// the object they name, and the PC names and .inf files of extracted files.

#include <optional>
#include <string>
#include <vector>

#include "cli/CliObjects.h"
#include "core/files/ObjectFiles.h"

class TCliArgs;

struct TRObjectSide {
  PRZelto_CatalogueEntry pEntry = nullptr;
  std::string strSide;  // "" for the first side
};

// Splits "OBJECT:SIDE" where SIDE is one digit; any other text is the object's name.
void SplitObjectSide(const std::string& strArg, std::string& strObject, std::string& strSide);

// The disc or tape that the argument names, or nothing after a message.
TRObjectSide FindObjectSide(const TZelto& rZelto, const std::string& strArg, const TRTypeFilter& rFilter,
                            TUserMessages& rMessages);

class TCliContext;
enum class TCardAccess;

// Whether the opening lists the side's files too.
enum class TListFiles { No, Yes };

// The opening of every command on files: its --type, the card opened for access, the
// disc or tape its first argument names, the view of its files and, when asked, the
// files of the named side with its heading. pZelto is null (and intExit says how the
// command ends) when any of them failed; the user has been told why.
struct TROpenedObject {
  TZelto* pZelto = nullptr;
  TRObjectSide rObject;
  std::optional<zelto::TObjectFiles> objFiles;
  std::vector<zelto::TRObjectFile> aFiles;
  zelto::TRSideHeading rHeading;
  int intExit = 0;
};
TROpenedObject OpenObjectFiles(TCliContext& rContext, const TCliArgs& rArgs, const std::string& strCommand,
                               TCardAccess access, TListFiles list = TListFiles::No);

// --load and --exec: the hexadecimal addresses of PC files without a .inf (left as
// they are when not given). False after a usage message.
bool AddressOptions(const TCliArgs& rArgs, const std::string& strCommand, std::uint32_t& intLoad,
                    std::uint32_t& intExec);

// The PC file name of a file inside an object: a disc's "$.NAME" as NAME, another
// directory's as D.NAME; separators and control characters as "_".
std::string PCNameOfFile(const std::string& strFile);
