#pragma once
// Messages on stderr. Questions take --yes or --no; without either they are
// asked at the terminal, and where there is none they get the careful answer
// (No, or Cancel where offered), so a script never confirms by accident. Control
// characters in a message (names from the card) are shown as "?", so that they cannot
// act on the terminal; the message's own line breaks stay.

#include "core/ui/UserMessages.h"

class TCliUserMessages final : public TUserMessages {
 public:
  TCliUserMessages(bool lYes, bool lNo) : FlYes(lYes), FlNo(lNo) {}
  TMsgAnswer Show(TMsgKind kind, TMsgButtons buttons, const std::string& strText) override;
  // How many errors were shown: a command that showed one has not succeeded.
  int intErrorsShown() const { return FintErrors; }
  void ForgetErrors() { FintErrors = 0; }

 private:
  TMsgAnswer Ask(TMsgButtons buttons);
  bool FlYes;
  bool FlNo;
  int FintErrors = 0;
};
