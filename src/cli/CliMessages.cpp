/*
 * Shows messages on stderr and obtains the answer to those that ask something. Show counts errors,
 * cleans the text line by line, prints it, and passes anything with more than an OK button on to
 * Ask. Ask tries the preset answers first, then whether stdin is a terminal, and only then reads
 * replies until one fits the buttons offered.
 */
#include "cli/CliMessages.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "cli/CliTerminal.h"
#include "core/card/ObjectName.h"

namespace {

// YesNo has no Cancel to fall back on, so No stands in for it; the other button sets get Cancel.
TMsgAnswer CarefulAnswer(TMsgButtons buttons) {
  return buttons == TMsgButtons::YesNo ? TMsgAnswer::No : TMsgAnswer::Cancel;
}

std::string Lower(std::string str) {
  for (char& c : str)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return str;
}

}  // namespace

TMsgAnswer TCliUserMessages::Show(TMsgKind kind, TMsgButtons buttons, const std::string& strText) {
  // A warning that names itself ("Warning - ...") is not named twice.
  const bool lNamed = strText.rfind("Warning", 0) == 0;
  if (kind == TMsgKind::Error) ++FintErrors;
  std::string strShown;
  // Cleans each line separately so that PrintableText never sees the line breaks. For "a\nb" the
  // passes cover 0 to 1 and 2 to 3, then intStart is 4 and the loop ends; min turns a failed find
  // into the end of the text.
  for (std::size_t intStart = 0; intStart <= strText.size();) {
    const std::size_t intEnd = std::min(strText.find('\n', intStart), strText.size());
    strShown += zelto::PrintableText(std::string_view(strText).substr(intStart, intEnd - intStart));
    if (intEnd < strText.size()) strShown += '\n';
    intStart = intEnd + 1;
  }
  std::cerr << (kind == TMsgKind::Warning && !lNamed ? "Warning: " : "") << strShown << "\n";
  if (buttons == TMsgButtons::OK) return TMsgAnswer::OK;
  return Ask(buttons);
}

TMsgAnswer TCliUserMessages::Ask(TMsgButtons buttons) {
  if (FlYes) return TMsgAnswer::Yes;
  // YesCancel offers no No, so --no has to become Cancel there. If both flags are set, the test
  // above has already answered Yes.
  if (FlNo) return buttons == TMsgButtons::YesCancel ? TMsgAnswer::Cancel : TMsgAnswer::No;
  if (!IsTerminal(0)) {
    std::cerr << "(no terminal to ask: answered " << (CarefulAnswer(buttons) == TMsgAnswer::No ? "no" : "cancel")
              << "; use --yes to confirm)\n";
    return CarefulAnswer(buttons);
  }
  const bool lNo = buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel;
  const bool lCancel = buttons == TMsgButtons::YesNoCancel || buttons == TMsgButtons::YesCancel;
  const std::string strPrompt = std::string("[y") + (lNo ? "/n" : "") + (lCancel ? "/c" : "") + "] ";
  for (;;) {
    std::cerr << strPrompt << std::flush;
    std::string strLine;
    // End of input must leave the loop, since every further read would fail too and the prompt
    // would repeat forever.
    if (!std::getline(std::cin, strLine)) {
      std::cerr << "\n";
      return CarefulAnswer(buttons);
    }
    const std::string strAnswer = Lower(strLine);
    if (strAnswer == "y" || strAnswer == "yes") return TMsgAnswer::Yes;
    if (lNo && (strAnswer == "n" || strAnswer == "no")) return TMsgAnswer::No;
    if (lCancel && (strAnswer == "c" || strAnswer == "cancel")) return TMsgAnswer::Cancel;
  }
}
