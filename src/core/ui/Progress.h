#pragma once
// Progress of a long operation. UpdateProgress returns true once Cancel was pressed.

#include <cstdint>
#include <string>

class TProgress {
 public:
  virtual ~TProgress() = default;
  virtual void Start(const std::string& strMainTxt, bool lCancelbuttonVisible, bool lShowProgressbarVisible) = 0;
  virtual bool UpdateProgress(float fltPct, const std::string& strExtraTxt) = 0;
  virtual std::uint32_t Finish() = 0;
};

// intDone of intAll as a percentage for UpdateProgress; 100 when there is nothing to do.
inline float ProgressPercentOf(std::int64_t intDone, std::int64_t intAll) {
  return intAll <= 0 ? 100.0f : static_cast<float>(static_cast<double>(intDone) * 100.0 / static_cast<double>(intAll));
}

// For callers that need no progress display.
class TNoProgress final : public TProgress {
 public:
  void Start(const std::string&, bool, bool) override {}
  bool UpdateProgress(float, const std::string&) override { return false; }
  std::uint32_t Finish() override { return 0; }
};
