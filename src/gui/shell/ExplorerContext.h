#pragma once
// What the main window owns for the whole run and shares with its panes and
// commands: the settings, the card store (replaced on every reload), the object
// icons, and the seams through which the core reaches the user.

#include <functional>
#include <memory>

#include "core/card/BlockDevice.h"
#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"
#include "gui/card/ObjectIcons.h"

// The progress of the one operation that may run at a time: it passes every call on
// to frmWait and knows whether an operation is running, so that nothing else starts
// from the events that frmWait lets through.
class TOperationProgress final : public TProgress {
 public:
  void Start(const std::string& strMainTxt, bool lCancelbuttonVisible, bool lShowProgressbarVisible) override {
    FlRunning = true;
    Target().Start(strMainTxt, lCancelbuttonVisible, lShowProgressbarVisible);
  }
  bool UpdateProgress(float fltPct, const std::string& strExtraTxt) override {
    if (FfnOnUpdate) FfnOnUpdate();
    return Target().UpdateProgress(fltPct, strExtraTxt);
  }
  std::uint32_t Finish() override {
    FlRunning = false;
    return Target().Finish();
  }

  bool lRunning() const { return FlRunning; }
  void SetTarget(TProgress* pTarget) { FpTarget = pTarget; }
  // Runs before every update: the window shows what the operation changed so far.
  void SetOnUpdate(std::function<void()> fnOnUpdate) { FfnOnUpdate = std::move(fnOnUpdate); }

 private:
  TProgress& Target() { return FpTarget ? *FpTarget : FrNoProgress; }

  TProgress* FpTarget = nullptr;
  TNoProgress FrNoProgress;
  bool FlRunning = false;
  std::function<void()> FfnOnUpdate;
};

class TExplorerContext {
 public:
  TExplorerContext(TUserMessages& rMessages, TBlockDeviceFactory fnDeviceFactory)
      : FrMessages(rMessages), FfnDeviceFactory(std::move(fnDeviceFactory)) {}
  virtual ~TExplorerContext() = default;

  // objZelto: always present; a reload releases it (which writes back what is
  // unwritten) and creates a new, not yet initialised one.
  TZelto& Zelto() { return *FpZelto; }
  const TZelto& Zelto() const { return *FpZelto; }
  void CreateStore() { FpZelto = std::make_unique<TZelto>(objSettings, FrMessages, FfnDeviceFactory); }
  void ReleaseStore() { FpZelto.reset(); }
  bool HasStore() const { return FpZelto != nullptr; }

  TUserMessages& Messages() { return FrMessages; }
  // frmWait once it exists; until then progress goes nowhere.
  TProgress& Progress() { return FrProgress; }
  void SetProgress(TProgress* pProgress) { FrProgress.SetTarget(pProgress); }
  // An operation shows progress: no command, drop or rename may start meanwhile.
  bool lOperationRunning() const { return FrProgress.lRunning(); }
  void SetOnProgressUpdate(std::function<void()> fnOnUpdate) { FrProgress.SetOnUpdate(std::move(fnOnUpdate)); }
  const TBlockDeviceFactory& DeviceFactory() const { return FfnDeviceFactory; }
  // A device or image given on the command line: opened in this run instead of the
  // configured drive, and never written into the settings, so the settings dialog's
  // OK can't make it the stored drive.
  std::string strRunDrive;
  const std::string& strDriveInUse() const { return strRunDrive.empty() ? objSettings.strMMCDrive() : strRunDrive; }

  TZeltoExplorerSettings objSettings;
  TObjectIconList imglstObjectIcons;
  bool lIconsLoaded = false;  // the tree shows icons only when all of them loaded

 private:
  TUserMessages& FrMessages;
  TBlockDeviceFactory FfnDeviceFactory;
  std::unique_ptr<TZelto> FpZelto;
  TOperationProgress FrProgress;
};
