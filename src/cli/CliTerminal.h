#pragma once
// The terminal: whether a standard stream is one (0 stdin, 1 stdout, 2 stderr), and
// whether everything written to standard output got there.

#include <string>

bool IsTerminal(int intFd);

// Flushes standard output; false, with the system's reason where it gave one, when
// any write to it failed.
bool StandardOutputWritten(std::string& strReason);
