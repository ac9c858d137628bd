#pragma once
// How the core talks to the user: one call that shows a message of a kind with a
// button set and returns the answer. GUI, CLI and tests each implement it.

#include <string>

enum class TMsgKind { Error, Warning, Information, Confirmation };
enum class TMsgButtons { OK, YesNo, YesNoCancel, YesCancel };
enum class TMsgAnswer { OK, Yes, No, Cancel };

class TUserMessages {
 public:
  virtual ~TUserMessages() = default;
  virtual TMsgAnswer Show(TMsgKind kind, TMsgButtons buttons, const std::string& strText) = 0;

  // A Yes/No question whose careful answer, No, is the default: Enter never formats
  // a card or deletes for good.
  virtual TMsgAnswer AskCarefully(const std::string& strText) {
    return Show(TMsgKind::Confirmation, TMsgButtons::YesNo, strText);
  }

  void Error(const std::string& strText) { Show(TMsgKind::Error, TMsgButtons::OK, strText); }
  void Information(const std::string& strText) { Show(TMsgKind::Information, TMsgButtons::OK, strText); }
  void Warning(const std::string& strText) { Show(TMsgKind::Warning, TMsgButtons::OK, strText); }
};
