// zelto put OBJECT[:SIDE] PCFILE...: PC files into a disc side or onto a tape, named and
// addressed by their .inf files.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjectFiles.h"
#include "core/files/FilesFromPC.h"

namespace {

// Adds PC files to an existing disc side or tape. RunPut opens the object for writing, loads the
// PC files in the form that suits a disc or a tape, and hands them to Put as one set. The card is
// flushed before the success line is printed, so that line speaks of files already written out.
int RunPut(TCliContext& rContext, const TCliArgs& rArgs) {
  std::uint32_t intDefaultLoad = 0, intDefaultExec = 0;
  if (!AddressOptions(rArgs, "put", intDefaultLoad, intDefaultExec)) return kExitUsage;
  TROpenedObject rOpened = OpenObjectFiles(rContext, rArgs, "put", TCardAccess::Write);
  // OpenObjectFiles has settled the exit status, so it is passed on as it is.
  if (!rOpened.pZelto) return rOpened.intExit;
  const TRObjectSide& r = rOpened.rObject;
  const auto aFiles =
      zelto::FilesFromPC({rArgs.aPositional().begin() + 1, rArgs.aPositional().end()}, zelto::IsTapeImage(*r.pEntry),
                         intDefaultLoad, intDefaultExec, rContext.Messages());
  // All PC files are loaded before Put is called, so a failure among them leaves the object
  // untouched.
  if (!aFiles) return kExitFailure;
  // Without --force, Ask leaves a file of the same name to a question. Put gets the whole set at
  // once, not file by file, so it can accept or refuse the files together.
  if (!rOpened.objFiles->Put(r.pEntry, r.strSide,
                    *aFiles, rArgs.Has("--force") ? zelto::TReplaceFiles::Replace : zelto::TReplaceFiles::Ask))
    return kExitFailure;
  if (!rContext.FlushCard()) return kExitFailure;
  std::cout << aFiles->size() << (aFiles->size() == 1 ? " file" : " files") << " put on "
            << zelto::WhereText(*r.pEntry, r.strSide) << ".\n";
  return kExitOK;
}

// Two arguments at least, the object and one PC file, with no upper limit as the shell may expand
// a pattern to many names.
const TCliCommandRegistration kPut({
    .strName = "put",
    .strArguments = "[--type TYPE] [--force] [--load ADDR] [--exec ADDR] OBJECT[:SIDE] PCFILE...",
    .strSummary = "put PC files into a DFS disc side or onto a tape",
    .strDescription = "Add the files PCFILE... to a DFS disc image's side or to the end of a tape\n"
                      "image. A file's PCFILE.inf, when there is one, gives its name, load and\n"
                      "execution address and lock; otherwise its PC name is cleaned to a DFS name\n"
                      "(or tape name) and the addresses are those of --load and --exec (hex, 0\n"
                      "without them). A file of the same name is replaced after a question, at once\n"
                      "with --force; a locked one never. The files go in together or not at all;\n"
                      "when they do not fit, the message says how many bytes are missing.\n",
    .aOptions = {TypeOption(),
                 {"--force", "-f", "", "replace files of the same name without asking"},
                 {"--load", "", "ADDR", "load address of files without a .inf (hex)"},
                 {"--exec", "", "ADDR", "execution address of files without a .inf (hex)"}},
    .intMinArgs = 2,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = RunPut,
});

}  // namespace
