#pragma once
// Records progress calls and presses Cancel at the k-th update (0 = never).

#include <string>
#include <vector>

#include "core/ui/Progress.h"

class TFakeProgress final : public TProgress {
 public:
  explicit TFakeProgress(int intCancelAt = 0) : FintCancelAt(intCancelAt) {}

  void Start(const std::string& strMainTxt, bool, bool) override {
    aStarts.push_back(strMainTxt);
    FlCancelled = false;
  }
  bool UpdateProgress(float fltPct, const std::string& strExtraTxt) override {
    aValues.push_back(fltPct);
    aExtra.push_back(strExtraTxt);
    // Like the dialog: a click seen during this call is reported by the next one.
    const bool lResult = FlCancelled;
    if (FintCancelAt != 0 && static_cast<int>(aValues.size()) == FintCancelAt) FlCancelled = true;
    return lResult;
  }
  // Cancel is pressed at the k-th update from now (0 = never).
  void CancelAt(int k) { FintCancelAt = k == 0 ? 0 : static_cast<int>(aValues.size()) + k; }
  std::uint32_t Finish() override {
    ++intFinishes;
    return 0;
  }

  std::vector<std::string> aStarts;
  std::vector<float> aValues;
  std::vector<std::string> aExtra;
  int intFinishes = 0;

 private:
  int FintCancelAt;
  bool FlCancelled = false;
};
