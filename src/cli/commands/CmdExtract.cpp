// zelto extract OBJECT[:SIDE] [FILE...] [-o DIR]: files inside a disc or tape as PC
// files, each with its .inf beside it.

#include <filesystem>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliFiles.h"
#include "cli/CliObjectFiles.h"
#include "core/add/PCFile.h"
#include "core/formats/InfFile.h"
#include "core/pcfiles/OutputFile.h"

namespace {

// Written under a temporary name and renamed into place, so a failure never leaves
// half a file under the real name, and never onto the card or through a link.
bool WriteWhole(const std::string& strPath, const std::vector<std::uint8_t>& aBytes, bool lReplace,
                const std::string& strCard, TUserMessages& rMessages) {
  // The && chain stops at the first failure, so Commit is reached only when the file was created
  // and all its bytes were written.
  zelto::TOutputFile rFile;
  return rFile.Create(strPath, lReplace, strCard, rMessages) &&
         rFile.Write(aBytes.data(), aBytes.size(), rMessages) && rFile.Commit(rMessages);
}

// Works in three passes: read all files into memory, check all output paths, then write. An
// unreadable file or a blocked path therefore ends the command before anything is on the PC's
// disk. Only a failure during the last pass can leave part of the files behind.
int RunExtract(TCliContext& rContext, const TCliArgs& rArgs) {
  TROpenedObject rOpened = OpenObjectFiles(rContext, rArgs, "extract", TCardAccess::Read, TListFiles::Yes);
  if (!rOpened.pZelto) return rOpened.intExit;
  TZelto* pZelto = rOpened.pZelto;
  const TRObjectSide& r = rOpened.rObject;
  TUserMessages& rMessages = rContext.Messages();
  zelto::TObjectFiles& objFiles = *rOpened.objFiles;

  std::vector<std::string> aNames(rArgs.aPositional().begin() + 1, rArgs.aPositional().end());
  // Without FILE arguments, the listing that TListFiles::Yes asked for supplies the names, so all
  // files of the side or tape are taken.
  if (aNames.empty())
    for (const zelto::TRObjectFile& f : rOpened.aFiles) aNames.push_back(f.strName);
  const std::filesystem::path rDir = zelto::PathFromText(rArgs.Value("--output").value_or("."));
  const bool lReplace = rArgs.Has("--force");

  // Every file is read and every name checked before the first is written.
  struct TROut {
    std::string strPath;
    std::vector<std::uint8_t> aBytes;
  };
  // Holds the outputs in pairs, each file's data followed by its .inf. The count after writing
  // relies on this order.
  std::vector<TROut> aOut;
  for (const std::string& strName : aNames) {
    zelto::TRObjectFile rInfo;
    const auto aData = objFiles.Read(*r.pEntry, r.strSide, strName, &rInfo);
    if (!aData) return kExitFailure;
    // The PC name is built from the name that Read put into rInfo, not from the one typed by the
    // user; the .inf text uses the same name.
    const std::string strPath = zelto::TextFromPath(rDir / zelto::PathFromText(PCNameOfFile(rInfo.strName)));
    aOut.push_back({strPath, *aData});
    const std::string strInf = zelto::InfText(rInfo.strName, rInfo.intLoad, rInfo.intExec, rInfo.lLocked, *aData);
    aOut.push_back({strPath + ".inf", std::vector<std::uint8_t>(strInf.begin(), strInf.end())});
  }
  // The loop goes on after a clash so that the user sees all blocked paths at once, not one per
  // attempt.
  bool lClash = false;
  for (const TROut& o : aOut) {
    if (const zelto::TROutputCheck rCheck = zelto::CheckOutputPath(o.strPath, lReplace, pZelto->strDeviceName());
        rCheck.problem != zelto::TOutputProblem::None) {
      rMessages.Error(rCheck.strText +
                      (rCheck.problem == zelto::TOutputProblem::Exists ? " Use --force to replace it." : ""));
      lClash = true;
    }
  }
  if (lClash) return kExitFailure;
  std::size_t intWritten = 0;
  for (const TROut& o : aOut) {
    // Stops at the first failed write. Files committed before it stay in place and are counted.
    if (!WriteWhole(o.strPath, o.aBytes, lReplace, pZelto->strDeviceName(), rMessages)) break;
    ++intWritten;
  }
  // Two outputs make one file, and the division drops a data file whose .inf is missing: 5 outputs
  // written give 5 / 2 = 2 files.
  const std::size_t intFiles = intWritten / 2;
  std::cout << intFiles << (intFiles == 1 ? " file" : " files") << " written with "
            << (intFiles == 1 ? "its .inf file" : "their .inf files") << ".\n";
  // Compares outputs, not files, so a missing last .inf also counts as a failure.
  return intWritten == aOut.size() ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kExtract({
    .strName = "extract",
    .strArguments = "[--type TYPE] [-o DIR] [--force] OBJECT[:SIDE] [FILE...]",
    .strSummary = "save files inside a disc or tape to PC files, with .inf files",
    .strDescription = "Save the files FILE... (all of them without FILE) of a DFS disc image's side\n"
                      "or of a tape image into the current folder, or DIR with -o. Each file gets a\n"
                      "NAME.inf beside it: '$.NAME LOAD EXEC LENGTH [L] CRC=XXXX'. A disc's $.NAME\n"
                      "is saved as NAME, another directory's D.NAME as D.NAME. Nothing is written\n"
                      "when a file to write exists already, unless --force replaces it.\n",
    .aOptions = {TypeOption(),
                 {"--output", "-o", "DIR", "the folder to write into"},
                 {"--force", "-f", "", "replace existing files"}},
    .intMinArgs = 1,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = RunExtract,
});

}  // namespace
