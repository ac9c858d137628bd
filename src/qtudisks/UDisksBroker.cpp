/*
 * Opens block devices and lists drives through calls to UDisks2 on the system bus. OpenDevice
 * takes the connection from Bus, has BlockObject turn the device path into a D-Bus object, and
 * copies the descriptor out of that object's answer. ListRemovableDrives fetches the whole object
 * tree and reduces it to plain records, from which SelectUDisksCardDrives makes the list. Both
 * share the connection in FoBus, which lives until the destructor. The constructor registers the
 * D-Bus types, as replies cannot be decoded before that.
 */
#include "qtudisks/UDisksBroker.h"

#include <fcntl.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "core/settings/UDisksDrives.h"
#include "qtudisks/UDisksTypes.h"

namespace {

// polkit may be waiting for the user to type a password.
constexpr int kAnswerTimeoutMs = 10 * 60 * 1000;

std::string Std(const QString& str) { return str.toStdString(); }

// UDisks2 sends paths as NUL-terminated byte arrays.
QString PathText(QByteArray aBytes) {
  while (aBytes.endsWith('\0')) aBytes.chop(1);
  // File names are bytes in the local encoding, so they are not assumed to be UTF-8. The 9 bytes
  // of /dev/sdb with its zero become 8 characters.
  return QString::fromLocal8Bit(aBytes);
}

QList<QByteArray> ByteArrays(const QVariant& v) {
  QList<QByteArray> a;
  // A nested array inside a property map arrives as a QDBusArgument that is still to be decoded,
  // so it is streamed out. Otherwise the variant is converted, and a missing property gives an
  // empty list.
  if (v.metaType() == QMetaType::fromType<QDBusArgument>())
    v.value<QDBusArgument>() >> a;
  else
    a = v.value<QList<QByteArray>>();
  return a;
}

// A missing property is an invalid variant and reads as false.
bool Flag(const QVariantMap& rProperties, const char* strName) { return rProperties.value(strName).toBool(); }

bool ManagedObjects(QDBusConnection& rBus, TDBusObjects& rObjects, QDBusError& rError) {
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kUDisksService, kUDisksRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                     QStringLiteral("GetManagedObjects"));
  // QDBusReply also checks the signature, so an answer of another shape than TDBusObjects counts
  // as an error.
  const QDBusReply<TDBusObjects> reply = rBus.call(call);
  if (!reply.isValid()) {
    rError = reply.error();
    return false;
  }
  rObjects = reply.value();
  return true;
}

// Every name the block is known by: its device, the preferred one and the links to it.
QStringList BlockNames(const QVariantMap& rBlock) {
  // An absent property adds an empty name to the list, so an empty path must not be looked up in
  // it.
  QStringList aNames{PathText(rBlock.value("Device").toByteArray()),
                     PathText(rBlock.value("PreferredDevice").toByteArray())};
  for (const QByteArray& aLink : ByteArrays(rBlock.value("Symlinks"))) aNames << PathText(aLink);
  return aNames;
}

// A D-Bus error text as the end of our sentence.
QString Why(QString strMessage) {
  while (strMessage.endsWith(QLatin1Char('.'))) strMessage.chop(1);
  // The callers put their own full stop after the text, so "Not found." must lose its own here.
  return strMessage;
}

QString Unavailable(const QString& strWhy) {
  return QStringLiteral("UDisks2, the service that opens card readers for users, is not available: %1.")
      .arg(Why(strWhy));
}

bool IsRefusal(const QDBusError& rError) {
  // The prefix also covers the longer names NotAuthorizedCanObtain and NotAuthorizedDismissed, the
  // latter for a dialog the user closed.
  return rError.name().startsWith(QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized")) ||
         rError.type() == QDBusError::AccessDenied;
}

// These errors mean that nobody answered, as opposed to a service that answered with a failure.
bool IsUnavailable(const QDBusError& rError) {
  return rError.type() == QDBusError::ServiceUnknown || rError.type() == QDBusError::NoReply ||
         rError.type() == QDBusError::Disconnected || rError.type() == QDBusError::NoServer ||
         rError.type() == QDBusError::Timeout;
}

}  // namespace

TUDisksBroker::TUDisksBroker() { RegisterUDisksTypes(); }

TUDisksBroker::~TUDisksBroker() {
  // Qt keeps a named connection open while a QDBusConnection object still refers to it, so our own
  // goes first. If Bus was never called there is nothing to close.
  if (FoBus) {
    FoBus.reset();
    QDBusConnection::disconnectFromBus(FstrConnectionName);
  }
}

QDBusConnection* TUDisksBroker::Bus(QString& strError) {
  if (!FoBus) {
    // A private connection: the program may have no QCoreApplication (the zelto command).
    FstrConnectionName = QStringLiteral("zelto-udisks");
    // The object is kept even when connecting failed, so later calls report that failure without a
    // new attempt.
    FoBus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, FstrConnectionName);
  }
  if (!FoBus->isConnected()) {
    const QString strMessage = FoBus->lastError().message();
    strError = strMessage.isEmpty() ? QStringLiteral("the system bus is not running") : strMessage;
    return nullptr;
  }
  // The pointer leads into FoBus, so it is valid only as long as the broker.
  return &*FoBus;
}

QString TUDisksBroker::BlockObject(QDBusConnection& rBus, const QString& strPath, QString& strError,
                                   bool& lUnavailable) {
  lUnavailable = false;
  QDBusMessage call = QDBusMessage::createMethodCall(kUDisksService, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                                                     QStringLiteral("org.freedesktop.UDisks2.Manager"),
                                                     QStringLiteral("ResolveDevice"));
  call << QVariantMap{{QStringLiteral("path"), strPath}} << QVariantMap();
  const QDBusReply<QList<QDBusObjectPath>> resolved = rBus.call(call);
  // An empty but valid answer goes on to the search below, as does an error from a service that
  // lacks this method.
  if (resolved.isValid() && !resolved.value().isEmpty()) return resolved.value().first().path();
  // With no service to answer, the search would fail as well, so it is not tried.
  if (!resolved.isValid() && IsUnavailable(resolved.error())) {
    lUnavailable = true;
    strError = Unavailable(resolved.error().message());
    return {};
  }
  // Versions before ResolveDevice: look through every block.
  TDBusObjects objects;
  QDBusError error;
  if (!ManagedObjects(rBus, objects, error)) {
    lUnavailable = true;
    strError = Unavailable(error.message());
    return {};
  }
  // This follows symbolic links, so a link of the user's own to /dev/sdb still matches the block's
  // Device name. It is empty when the path does not exist, hence the check before the lookup.
  const QString strCanonical = QFileInfo(strPath).canonicalFilePath();
  for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
    if (!it.value().contains(kUDisksBlock)) continue;
    const QStringList aNames = BlockNames(it.value().value(kUDisksBlock));
    if (aNames.contains(strPath) || (!strCanonical.isEmpty() && aNames.contains(strCanonical))) return it.key().path();
  }
  // lUnavailable stays false here: the service answered, but none of its blocks has this name.
  strError = QStringLiteral("UDisks2 does not know the device.");
  return {};
}

TDeviceAccessBroker::TOpenResult TUDisksBroker::OpenDevice(const std::string& strPath, bool lWrite, bool lExclusive,
                                                           int& intHandle, std::string& strReason) {
  QString strError;
  QDBusConnection* pBus = Bus(strError);
  if (!pBus) {
    strReason = Std(Unavailable(strError));
    return TOpenResult::Failed;
  }
  bool lUnavailable = false;
  const QString strObject = BlockObject(*pBus, QString::fromLocal8Bit(strPath.c_str()), strError, lUnavailable);
  if (strObject.isEmpty()) {
    strReason = Std(strError);
    return TOpenResult::Failed;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kUDisksService, strObject, kUDisksBlock, QStringLiteral("OpenDevice"));
  // Without auth.no_user_interaction=false polkit would refuse rather than ask.
  QVariantMap options{{QStringLiteral("auth.no_user_interaction"), false}};
  // With O_EXCL the kernel refuses a block device that is mounted or otherwise held, with EBUSY.
  // The InUse check below depends on that.
  if (lExclusive) options.insert(QStringLiteral("flags"), static_cast<int>(O_EXCL));
  call << (lWrite ? QStringLiteral("rw") : QStringLiteral("r")) << options;
  call.setInteractiveAuthorizationAllowed(true);
  // The usual D-Bus timeout of under half a minute could end the call while the password dialog is
  // still open. QDBus::Block waits without needing an event loop.
  const QDBusMessage reply = pBus->call(call, QDBus::Block, kAnswerTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    const QDBusError error(reply);
    if (IsRefusal(error)) {
      strReason = Std(QStringLiteral("UDisks2 was not given permission to open it: %1.").arg(Why(error.message())));
      return TOpenResult::Failed;
    }
    // The errno is not a field of the D-Bus error, so EBUSY is recognised by its strerror text
    // within the message. strReason is left unset in this case.
    if (error.message().contains(QString::fromLocal8Bit(std::strerror(EBUSY)))) return TOpenResult::InUse;
    strReason = Std(IsUnavailable(error) ? Unavailable(error.message())
                                         : QStringLiteral("UDisks2 could not open it: %1.").arg(Why(error.message())));
    return TOpenResult::Failed;
  }
  // value(0) on an answer without arguments gives an invalid variant and so an invalid descriptor,
  // not an access past the end.
  const QDBusUnixFileDescriptor descriptor = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
  // The answer's descriptor closes with it; ours lives as long as the device.
  intHandle = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
  // One check covers both an invalid descriptor and a failed fcntl. After success the caller owns
  // intHandle and has to close it.
  if (intHandle < 0) {
    strReason = "UDisks2 opened it, but its answer held no usable descriptor.";
    return TOpenResult::Failed;
  }
  return TOpenResult::Opened;
}

bool TUDisksBroker::ListRemovableDrives(std::vector<std::string>& aDrives) {
  QString strError;
  QDBusConnection* pBus = Bus(strError);
  TDBusObjects objects;
  QDBusError error;
  // On failure aDrives keeps its former content. An empty list together with true means the
  // service answered and nothing qualified.
  if (!pBus || !ManagedObjects(*pBus, objects, error)) return false;
  std::vector<TRUDisksBlock> aBlocks;
  std::vector<TRUDisksDrive> aDriveRecords;
  for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
    const TDBusInterfaces& rInterfaces = it.value();
    if (rInterfaces.contains(kUDisksDrive)) {
      const QVariantMap& rDrive = rInterfaces[kUDisksDrive];
      aDriveRecords.push_back({Std(it.key().path()), Flag(rDrive, "Removable"), Flag(rDrive, "MediaRemovable")});
    }
    if (!rInterfaces.contains(kUDisksBlock)) continue;
    const QVariantMap& rBlock = rInterfaces[kUDisksBlock];
    TRUDisksBlock rRecord;
    rRecord.strDevice = Std(PathText(rBlock.value("Device").toByteArray()));
    // This is the object path of the drive, the same text that starts a drive record, so the two
    // kinds of record can be joined by it.
    rRecord.strDrive = Std(rBlock.value("Drive").value<QDBusObjectPath>().path());
    rRecord.lPartition = rInterfaces.contains(kUDisksPartition);
    rRecord.lHintSystem = Flag(rBlock, "HintSystem");
    if (rInterfaces.contains(kUDisksFilesystem))
      for (const QByteArray& aMount : ByteArrays(rInterfaces[kUDisksFilesystem].value("MountPoints")))
        rRecord.aMountPoints.push_back(Std(PathText(aMount)));
    aBlocks.push_back(std::move(rRecord));
  }
  // The selection waits until the loop is done, because a block may come before its drive in the
  // map.
  aDrives = SelectUDisksCardDrives(aBlocks, aDriveRecords);
  return true;
}
