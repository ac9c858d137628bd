// zelto newdisc NAME: a new, empty DFS disc object.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "core/files/ObjectFiles.h"

namespace {

// Makes an empty disc object through TObjectFiles::NewDisc. RunNewdisc fills in defaults for the
// options that are not given, checks them before the card is opened for writing, and flushes the
// card once the disc is made.
int RunNewdisc(TCliContext& rContext, const TCliArgs& rArgs) {
  const std::string strTracks = rArgs.Value("--tracks").value_or("80");
  const std::string strSides = rArgs.Value("--sides").value_or("1");
  // Compared as text, so "080" is refused too, and std::stoi below only ever gets one of the
  // accepted numbers and can't throw.
  if (strTracks != "40" && strTracks != "80") return CliUsageError("newdisc", "--tracks takes 40 or 80");
  if (strSides != "1" && strSides != "2") return CliUsageError("newdisc", "--sides takes 1 or 2");
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  zelto::TObjectFiles objFiles(*pZelto, rContext.Messages());
  const PRZelto_CatalogueEntry p = objFiles.NewDisc(rArgs.aPositional()[0], rArgs.Value("--title").value_or(""),
                                                    std::stoi(strTracks), std::stoi(strSides));
  // The order matters: without a new entry the flush is skipped, and success is reported only
  // after both have worked.
  if (!p || !rContext.FlushCard()) return kExitFailure;
  return kExitOK;
}

const TCliCommandRegistration kNewdisc({
    .strName = "newdisc",
    .strArguments = "[--title T] [--tracks 40|80] [--sides 1|2] NAME",
    .strSummary = "make a new, empty DFS disc image on the card",
    .strDescription = "Make the DFS disc image NAME with empty catalogues: 80 tracks (800 sectors) a\n"
                      "side unless --tracks 40, one side unless --sides 2 (stored one behind the\n"
                      "other), titled T (at most 12 characters).\n",
    .aOptions = {{"--title", "", "T", "the title of each side"},
                 {"--tracks", "", "N", "40 or 80 tracks a side"},
                 {"--sides", "", "N", "1 or 2 sides"}},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunNewdisc,
});

}  // namespace
