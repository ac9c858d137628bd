// zelto format: an empty catalogue on the card, after a question.

#include "cli/CliCommand.h"
#include "cli/CliContext.h"

namespace {

// Writes an empty catalogue to the card once the user has agreed. The card is opened for writing
// with TCardNeed::Device, then come the question, the formatting and the flush, and success is
// reported only after the flush.
int RunFormat(TCliContext& rContext, const TCliArgs&) {
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Device, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  const TMsgAnswer answer =
      rContext.Messages().Show(TMsgKind::Confirmation, TMsgButtons::YesNo,
                               "You are about to format the MMC-card.\nThis will destroy ALL contents on the card.\n\n"
                               "Do you really want to format the MMC-card?");
  // Any answer other than Yes ends here with kExitFailure, before FormatMMC has been called.
  if (answer != TMsgAnswer::Yes) return kExitFailure;
  if (!pZelto->FormatMMC() || !rContext.FlushCard()) return kExitFailure;
  // Comes after the flush, so a format that failed leaves the load errors as they were.
  rContext.ForgetLoadErrors();
  rContext.Messages().Information("The MMC-card is formatted and an empty catalogue has been written.");
  return kExitOK;
}

const TCliCommandRegistration kFormat({
    .strName = "format",
    .strArguments = "[--yes]",
    .strSummary = "write an empty catalogue to the card",
    .strDescription = "Format the card: write an empty Zelto catalogue. Everything on the card is\n"
                      "lost. Asks first; --yes answers the question.\n",
    .aOptions = {},
    .intMinArgs = 0,
    .intMaxArgs = 0,
    .fnRun = RunFormat,
});

}  // namespace
