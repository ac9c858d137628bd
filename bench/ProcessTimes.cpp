// ProcessTimes ROUNDS COMMAND... --vs COMMAND...
//
// Times two commands as whole processes, one run of each per round, side by side, with
// their output thrown away: the medians of the wall time and of the CPU time (user and
// system, as the kernel counts them for the finished process, in microseconds), and
// the first command's ratio to the second's. A shell's `times` counts in clock ticks,
// too coarse for runs of a few milliseconds.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TTimes {
  std::vector<double> aWallMs, aCpuMs;
};

bool RunOnce(const std::vector<char*>& aArgs, TTimes& rTimes) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
    ::execvp(aArgs[0], aArgs.data());
    std::_Exit(127);
  }
  int intStatus = 0;
  struct rusage usage {};
  if (::wait4(pid, &intStatus, 0, &usage) != pid) return false;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(intStatus) || WEXITSTATUS(intStatus) != 0) {
    std::fprintf(stderr, "%s failed\n", aArgs[0]);
    return false;
  }
  rTimes.aWallMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  const auto Ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  rTimes.aCpuMs.push_back(Ms(usage.ru_utime) + Ms(usage.ru_stime));
  return true;
}

double Median(std::vector<double> a) {
  std::sort(a.begin(), a.end());
  const std::size_t n = a.size();
  return n % 2 ? a[n / 2] : (a[n / 2 - 1] + a[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> aFirst, aSecond;
  bool lSecond = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--vs") == 0) {
      lSecond = true;
      continue;
    }
    (lSecond ? aSecond : aFirst).push_back(argv[i]);
  }
  const int intRounds = argc > 1 ? std::atoi(argv[1]) : 0;
  if (intRounds < 1 || aFirst.empty() || aSecond.empty()) {
    std::fprintf(stderr, "usage: ProcessTimes ROUNDS COMMAND... --vs COMMAND...\n");
    return 2;
  }
  aFirst.push_back(nullptr);
  aSecond.push_back(nullptr);
  TTimes first, second;
  for (int r = 0; r < intRounds; ++r)
    if (!RunOnce(aFirst, first) || !RunOnce(aSecond, second)) return 1;
  const double wf = Median(first.aWallMs), cf = Median(first.aCpuMs);
  const double ws = Median(second.aWallMs), cs = Median(second.aCpuMs);
  std::printf("medians of %d: %s %.3f ms (cpu %.3f ms), %s %.3f ms (cpu %.3f ms)\n", intRounds, aFirst[0], wf, cf,
              aSecond[0], ws, cs);
  std::printf("ratio: wall %.2f, cpu %.2f\n", wf / ws, cs > 0 ? cf / cs : 0.0);
  return 0;
}
