#pragma once
// The device broker on UDisks2 over the system D-Bus: it opens block devices the
// user may not open (polkit asks the user for permission) and lists removable
// drives. The connection is made at first use, so a program that never meets a
// refused device never talks to the bus.

#include <QDBusConnection>
#include <QString>
#include <optional>

#include "core/card/DeviceAccessBroker.h"

class TUDisksBroker final : public TDeviceAccessBroker {
 public:
  TUDisksBroker();
  ~TUDisksBroker() override;
  TUDisksBroker(const TUDisksBroker&) = delete;
  TUDisksBroker& operator=(const TUDisksBroker&) = delete;

  TOpenResult OpenDevice(const std::string& strPath, bool lWrite, bool lExclusive, int& intHandle,
                         std::string& strReason) override;
  bool ListRemovableDrives(std::vector<std::string>& aDrives) override;

 private:
  // The system bus, or null with strError set.
  QDBusConnection* Bus(QString& strError);
  // UDisks2's object for the block device at strPath; empty with strError set
  // (and lUnavailable when UDisks2 itself did not answer).
  QString BlockObject(QDBusConnection& rBus, const QString& strPath, QString& strError, bool& lUnavailable);

  std::optional<QDBusConnection> FoBus;
  QString FstrConnectionName;
};
