/*
 * Draws a progress line on stderr and turns Ctrl-C into a cancel request. Start installs the
 * signal handler when the operation can be cancelled, UpdateProgress redraws and reports the
 * request, and Finish restores the default handler and wipes the line. The handler only sets a
 * global flag, so the operation stops only if its caller heeds the result of UpdateProgress. That
 * flag and the SIGINT handler belong to the whole process, so two cancelable operations cannot
 * overlap.
 */
#include "cli/CliProgress.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "cli/CliTerminal.h"

namespace {

// A signal handler may portably write only to an object of such a type.
volatile std::sig_atomic_t g_lCancelRequested = 0;

extern "C" void OnInterrupt(int) {
  g_lCancelRequested = 1;
  std::signal(SIGINT, SIG_DFL);  // the second Ctrl-C ends the program
}

std::size_t TerminalColumns() {
  const char* pColumns = std::getenv("COLUMNS");
  const long intColumns = pColumns ? std::strtol(pColumns, nullptr, 10) : 0;
  // An unset, non-numeric or implausible COLUMNS falls back to 80; strtol yields 0 for text
  // without digits.
  return intColumns >= 20 && intColumns <= 1000 ? static_cast<std::size_t>(intColumns) : 80;
}

}  // namespace

TCliProgress::TCliProgress() : FlTerminal(IsTerminal(2)) {}

TCliProgress::~TCliProgress() {
  // Covers an operation left without Finish, such as by an early return, so the handler does not
  // outlive the object.
  if (FlStarted) Finish();
}

std::string TCliProgress::ProgressLine(const std::string& strMainTxt, bool lShowBar, float fltPct,
                                       const std::string& strExtraTxt, std::size_t intColumns) {
  std::string strLine = strMainTxt;
  if (lShowBar) {
    constexpr int kBarWidth = 20;
    // The clamp keeps both repeat counts below from going negative. At 37.5 percent, 7 of 20
    // places are filled and "37%" gets one space in front, so the line does not shift on the way
    // to "100%".
    const float fltClamped = fltPct < 0 ? 0 : (fltPct > 100 ? 100 : fltPct);
    const int intFilled = static_cast<int>(fltClamped * kBarWidth / 100.0f);
    strLine += " [" + std::string(static_cast<std::size_t>(intFilled), '#') +
               std::string(static_cast<std::size_t>(kBarWidth - intFilled), ' ') + "] ";
    const std::string strPct = std::to_string(static_cast<int>(fltClamped)) + "%";
    strLine += std::string(4 - strPct.size(), ' ') + strPct;
  }
  if (!strExtraTxt.empty()) strLine += " " + strExtraTxt;
  // Leaves the last column free, as a full row could wrap and "\r" would then return to the wrong
  // row. With 80 columns the line is cut to 79 characters.
  if (intColumns > 1 && strLine.size() > intColumns - 1) strLine.resize(intColumns - 1);
  return strLine;
}

void TCliProgress::Start(const std::string& strMainTxt, bool lCancelbuttonVisible, bool lShowProgressbarVisible) {
  FstrMainTxt = strMainTxt;
  FlShowBar = lShowProgressbarVisible;
  FlCancelable = lCancelbuttonVisible;
  FlStarted = true;
  // Dropped before the handler goes in, so a Ctrl-C from an earlier operation cannot cancel this
  // one.
  g_lCancelRequested = 0;
  if (FlCancelable) std::signal(SIGINT, OnInterrupt);
  if (FlTerminal) Draw(ProgressLine(FstrMainTxt, FlShowBar, 0, "", TerminalColumns()));
}

bool TCliProgress::UpdateProgress(float fltPct, const std::string& strExtraTxt) {
  if (FlTerminal) Draw(ProgressLine(FstrMainTxt, FlShowBar, fltPct, strExtraTxt, TerminalColumns()));
  return FlCancelable && g_lCancelRequested != 0;
}

std::uint32_t TCliProgress::Finish() {
  if (FlCancelable) std::signal(SIGINT, SIG_DFL);
  if (FlTerminal) Clear();
  FlStarted = false;
  return 0;
}

void TCliProgress::Draw(const std::string& strLine) {
  std::cerr << "\r" << strLine;
  // A shorter line leaves the tail of the old one behind. Going from 30 characters to 25 adds 5
  // spaces, then draws again so the cursor ends just after the text.
  if (strLine.size() < FintDrawn) std::cerr << std::string(FintDrawn - strLine.size(), ' ') << "\r" << strLine;
  std::cerr << std::flush;
  FintDrawn = strLine.size();
}

void TCliProgress::Clear() {
  if (FintDrawn == 0) return;
  std::cerr << "\r" << std::string(FintDrawn, ' ') << "\r" << std::flush;
  FintDrawn = 0;
}
