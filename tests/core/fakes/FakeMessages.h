/*
 * Plays the user in tests: Show logs each message, and a question takes its answer from the front
 * of aAnswers. Tests queue answers beforehand and compare the log afterwards, clearing aShown
 * themselves between steps.
 */
#pragma once
// Records every message and answers questions from a script (Yes when it runs out).

#include <deque>
#include <string>
#include <vector>

#include "core/ui/UserMessages.h"

class TFakeMessages final : public TUserMessages {
 public:
  struct TShown {
    TMsgKind kind;
    TMsgButtons buttons;
    std::string strText;
  };

  TMsgAnswer Show(TMsgKind kind, TMsgButtons buttons, const std::string& strText) override {
    aShown.push_back({kind, buttons, strText});
    // Returns before the script is touched, so answers are queued for questions only.
    if (buttons == TMsgButtons::OK) return TMsgAnswer::OK;
    if (aAnswers.empty()) return TMsgAnswer::Yes;
    const TMsgAnswer answer = aAnswers.front();
    aAnswers.pop_front();
    return answer;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> aTexts;
    for (const auto& r : aShown) aTexts.push_back(r.strText);
    return aTexts;
  }

  std::vector<TShown> aShown;
  std::deque<TMsgAnswer> aAnswers;
};
