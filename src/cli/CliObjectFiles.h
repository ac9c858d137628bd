#pragma once
// What the commands on files inside discs and tapes share: "OBJECT[:SIDE]" arguments,
// the object they name, and the PC names and .inf files of extracted files.

#include <string>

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

// The opening of every command on files: its --type, the card opened for access, and
// the disc or tape its first argument names. pZelto is null (and intExit says how the
// command ends) when any of them failed; the user has been told why.
struct TROpenedObject {
  TZelto* pZelto = nullptr;
  TRObjectSide rObject;
  int intExit = 0;
};
TROpenedObject OpenObjectSide(TCliContext& rContext, const TCliArgs& rArgs, const std::string& strCommand,
                              TCardAccess access);

// The PC file name of a file inside an object: a disc's "$.NAME" as NAME, another
// directory's as D.NAME; separators and control characters as "_".
std::string PCNameOfFile(const std::string& strFile);
