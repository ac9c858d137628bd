// A stand-in for UDisks2 on the bus that DBUS_SYSTEM_BUS_ADDRESS names: it
// answers GetManagedObjects with the drives and blocks of a description file and
// OpenDevice with a descriptor of a block's image file (or a refusal), and writes
// each OpenDevice call to a log. It says "ready" on standard output once it owns
// the name.
//
//   zelto_udisks_standin DESCRIPTION LOG
//
// Description lines (fields separated by spaces, "-" for none):
//   drive NAME REMOVABLE MEDIAREMOVABLE
//   block NAME DEVICE DRIVE PARTITION HINTSYSTEM MOUNTPOINT IMAGE REFUSE

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "qtudisks/UDisksTypes.h"

namespace {

// A block's object path is this prefix plus its NAME, and OpenDevice cuts the prefix off again for
// the log: block "sdb" is served at ".../block_devices/sdb" and logged as "sdb".
const QString kBlockPrefix = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
const QString kDrivePrefix = QStringLiteral("/org/freedesktop/UDisks2/drives/");

struct TRStandInBlock {
  QString strImage;
  bool lRefuse = false;
};

// Only "1" means yes; "0", "-" and even "true" all count as no.
bool Yes(const QString& str) { return str == QLatin1String("1"); }

// The constructor fills both maps once: FObjects is the whole answer to GetManagedObjects, and
// FBlocks holds what OpenDevice needs but the bus does not show. Both use the same object paths,
// so a call's path leads straight to its block.
class TUDisksStandIn final : public QDBusVirtualObject {
 public:
  TUDisksStandIn(const QString& strDescription, QString strLog) : FstrLog(std::move(strLog)) {
    QFile file(strDescription);
    if (!file.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& aLine : file.readAll().split('\n')) {
      // Runs of spaces count as one separator, so a field can't be empty or hold a space, and "-"
      // has to keep an unused place. A line counts only with its keyword and exact number of
      // fields (4 for a drive, 9 for a block); others are passed over.
      const QStringList a = QString::fromUtf8(aLine).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (a.size() == 4 && a[0] == QLatin1String("drive")) {
        FObjects[QDBusObjectPath(kDrivePrefix + a[1])][kUDisksDrive] =
            QVariantMap{{"Removable", Yes(a[2])}, {"MediaRemovable", Yes(a[3])}};
      } else if (a.size() == 9 && a[0] == QLatin1String("block")) {
        const QDBusObjectPath path(kBlockPrefix + a[1]);
        // UDisks2 sends device names and mount points as byte arrays with a terminating zero, so
        // "/dev/sdb" goes out as nine bytes.
        const QByteArray aDevice = a[2].toUtf8() + '\0';
        TDBusInterfaces& rInterfaces = FObjects[path];
        rInterfaces[kUDisksBlock] = QVariantMap{
            {"Device", aDevice},
            {"PreferredDevice", aDevice},
            {"Symlinks", QVariant::fromValue(QList<QByteArray>())},
            {"Drive", QVariant::fromValue(
                          QDBusObjectPath(a[3] == QLatin1String("-") ? QStringLiteral("/") : kDrivePrefix + a[3]))},
            {"HintSystem", Yes(a[5])}};
        // The interface's presence marks a partition; the number is always 1, unsigned because
        // D-Bus types must match.
        if (Yes(a[4])) rInterfaces[kUDisksPartition] = QVariantMap{{"Number", 1u}};
        QList<QByteArray> aMounts;
        if (a[6] != QLatin1String("-")) aMounts << a[6].toUtf8() + '\0';
        rInterfaces[kUDisksFilesystem] = QVariantMap{{"MountPoints", QVariant::fromValue(aMounts)}};
        FBlocks[path.path()] = TRStandInBlock{a[7], Yes(a[8])};
      }
    }
  }

  QString introspect(const QString&) const override { return {}; }

  // Only member and path are compared, not the interface. Every branch sends a reply, and
  // returning true tells QtDBus that the call is dealt with.
  bool handleMessage(const QDBusMessage& rMessage, const QDBusConnection& rConnection) override {
    if (rMessage.member() == QLatin1String("GetManagedObjects") && rMessage.path() == QLatin1String(kUDisksRoot)) {
      rConnection.send(rMessage.createReply(QVariant::fromValue(FObjects)));
    } else if (rMessage.member() == QLatin1String("OpenDevice") && FBlocks.contains(rMessage.path())) {
      rConnection.send(OpenDevice(rMessage));
    } else {
      rConnection.send(rMessage.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
    }
    return true;
  }

 private:
  QDBusMessage OpenDevice(const QDBusMessage& rMessage) {
    const QString strMode = rMessage.arguments().value(0).toString();
    // A map off the bus arrives as a QDBusArgument, which needs qdbus_cast; a missing argument
    // gives an empty map.
    const QVariantMap options = qdbus_cast<QVariantMap>(rMessage.arguments().value(1));
    QStringList aOptions;
    for (auto it = options.cbegin(); it != options.cend(); ++it) aOptions << it.key() + "=" + it.value().toString();
    // Logged before the refusal and the open, so failed calls appear too. Options come in key
    // order: mode "rw" with flags=128 on "sdb" gives "sdb rw flags=128".
    Log(rMessage.path().mid(kBlockPrefix.size()) + " " + strMode + " " + aOptions.join(QLatin1Char(' ')));
    const TRStandInBlock& rBlock = FBlocks[rMessage.path()];
    if (rBlock.lRefuse)
      return rMessage.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"),
                                       QStringLiteral("Not authorized to perform operation"));
    // Any mode but "rw" opens the image read-only.
    const int intHandle =
        ::open(QFile::encodeName(rBlock.strImage).constData(), strMode == QLatin1String("rw") ? O_RDWR : O_RDONLY);
    if (intHandle < 0)
      return rMessage.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                                       QStringLiteral("Error opening device: No medium found"));
    const QDBusMessage reply = rMessage.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(intHandle)));
    ::close(intHandle);  // the descriptor object holds a copy
    return reply;
  }

  // The file is opened and closed for each line, so the line is written out before the reply is
  // sent.
  void Log(const QString& strLine) const {
    QFile file(FstrLog);
    if (file.open(QIODevice::Append)) file.write((strLine + "\n").toUtf8());
  }

  QString FstrLog;
  TDBusObjects FObjects;
  QMap<QString, TRStandInBlock> FBlocks;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  // Must come before any message is handled, as QtDBus can't marshal the nested maps of FObjects
  // until their types are registered.
  RegisterUDisksTypes();
  TUDisksStandIn standIn(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  QDBusConnection bus = QDBusConnection::systemBus();
  // The object goes up before the name is taken, so a client that sees the name can already call
  // it. SubPath brings calls for paths below the root here too.
  if (!bus.registerVirtualObject(kUDisksRoot, &standIn, QDBusConnection::SubPath) ||
      !bus.registerService(kUDisksService))
    return 1;
  std::puts("ready");
  // Standard output to a pipe is buffered in full, and exec() keeps running, so without the flush
  // a waiting parent would not see the line.
  std::fflush(stdout);
  return QCoreApplication::exec();
}
