#pragma once
// What every command works with: the settings (read once, on demand), the
// user messages and progress on the terminal, and the card.

#include <memory>
#include <optional>
#include <string>

#include "cli/CliMessages.h"
#include "cli/CliProgress.h"
#include "core/card/DeviceAccessBroker.h"
#include "core/card/Zelto.h"
#include "core/settings/Settings.h"

struct TRCliGlobalOptions {
  std::optional<std::string> strDevice;  // -d: overrides the configured drive
  bool lYes = false;
  bool lNo = false;
};

// What a command needs of the card before it can start.
enum class TCardNeed {
  Device,     // a card in the drive (format, info)
  Catalogue,  // a card with a sound Zelto catalogue (everything else)
  Mending,    // a card to check, repair or recover: opened whatever its catalogue says, even to write
};

class TCliContext {
 public:
  explicit TCliContext(const TRCliGlobalOptions& rOptions);
  ~TCliContext();
  TCliContext(const TCliContext&) = delete;
  TCliContext& operator=(const TCliContext&) = delete;

  // Read from the settings key at first use (which also writes every value
  // back, as a start of the explorer does); -d then replaces the drive.
  const TZeltoExplorerSettings& Settings();
  TUserMessages& Messages() { return FrMessages; }
  int intErrorsShown() const { return FrMessages.intErrorsShown(); }
  // After a format: what the load said was wrong with the card is mended.
  void ForgetLoadErrors() { FrMessages.ForgetErrors(); }
  TProgress& Progress() { return FrProgress; }
  const TRCliGlobalOptions& rOptions() const { return FrOptions; }
  // What opens the devices the system refuses to the user; null where there is none.
  TDeviceAccessBroker* DeviceBroker() { return FpBroker.get(); }

  // Opens the card on the drive in use (or on strDrive). Null when it is not
  // there, in use by another program, or not what the command needs; the user
  // has been told why. Commands that only read claim the card shared.
  TZelto* OpenCard(TCardNeed need, TCardAccess access);
  TZelto* OpenCardAt(const std::string& strDrive, TCardNeed need, TCardAccess access);
  // Writes every change to the card and makes it durable. False (reported)
  // when that failed; the unwritten changes are then given up.
  bool FlushCard();
  // Closes the store (it writes back what is still unwritten).
  void CloseCard() { FpZelto.reset(); }

  // The user's thousands separator (the C++ locale), "," where the locale has none.
  std::string strThousandsSeparator() const;

 private:
  TRCliGlobalOptions FrOptions;
  TCliUserMessages FrMessages;
  TCliProgress FrProgress;
  std::optional<TZeltoExplorerSettings> FrSettings;
#ifdef ZELTO_LAZY_QT
  std::unique_ptr<class TQtPlatformLoader> FpQtPlatform;  // before the broker, which uses it
#endif
  std::unique_ptr<TDeviceAccessBroker> FpBroker;
  std::unique_ptr<TZelto> FpZelto;
};
