#pragma once
// Progress as one line on stderr, redrawn in place, only when stderr is a
// terminal. Ctrl-C during a long operation asks it to cancel; a second Ctrl-C
// ends the program.

#include <string>

#include "core/ui/Progress.h"

class TCliProgress final : public TProgress {
 public:
  TCliProgress();
  ~TCliProgress() override;
  void Start(const std::string& strMainTxt, bool lCancelbuttonVisible, bool lShowProgressbarVisible) override;
  bool UpdateProgress(float fltPct, const std::string& strExtraTxt) override;
  std::uint32_t Finish() override;

  // The line for a state, cut to intColumns characters (for tests and drawing).
  static std::string ProgressLine(const std::string& strMainTxt, bool lShowBar, float fltPct,
                                  const std::string& strExtraTxt, std::size_t intColumns);

 private:
  void Draw(const std::string& strLine);
  void Clear();
  bool FlTerminal;
  bool FlStarted = false;
  bool FlCancelable = false;
  bool FlShowBar = true;
  std::string FstrMainTxt;
  std::size_t FintDrawn = 0;
};
