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

  // A question whose Yes destroys or replaces something: the careful answer is the
  // default (No unless told otherwise), so Enter never formats a card, deletes for
  // good, writes a catalogue or replaces an object.
  virtual TMsgAnswer AskCarefully(const std::string& strText, TMsgButtons buttons = TMsgButtons::YesNo,
                                  [[maybe_unused]] TMsgAnswer careful = TMsgAnswer::No) {
    return Show(TMsgKind::Confirmation, buttons, strText);
  }

  void Error(const std::string& strText) { Show(TMsgKind::Error, TMsgButtons::OK, strText); }
  void Information(const std::string& strText) { Show(TMsgKind::Information, TMsgButtons::OK, strText); }
  void Warning(const std::string& strText) { Show(TMsgKind::Warning, TMsgButtons::OK, strText); }
};
