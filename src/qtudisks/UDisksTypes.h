#pragma once
// The D-Bus shapes UDisks2 speaks, for QtDBus: GetManagedObjects answers
// a{oa{sa{sv}}}, each object's interfaces with their properties.

#include <QByteArray>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

using TDBusInterfaces = QMap<QString, QVariantMap>;
using TDBusObjects = QMap<QDBusObjectPath, TDBusInterfaces>;

Q_DECLARE_METATYPE(TDBusInterfaces)
Q_DECLARE_METATYPE(TDBusObjects)

inline const char* const kUDisksService = "org.freedesktop.UDisks2";
inline const char* const kUDisksRoot = "/org/freedesktop/UDisks2";
inline const char* const kUDisksBlock = "org.freedesktop.UDisks2.Block";
inline const char* const kUDisksDrive = "org.freedesktop.UDisks2.Drive";
inline const char* const kUDisksPartition = "org.freedesktop.UDisks2.Partition";
inline const char* const kUDisksFilesystem = "org.freedesktop.UDisks2.Filesystem";

// Registers the shapes with QtDBus; call before the first call or reply.
inline void RegisterUDisksTypes() {
  qDBusRegisterMetaType<TDBusInterfaces>();
  qDBusRegisterMetaType<TDBusObjects>();
  qDBusRegisterMetaType<QList<QByteArray>>();
}
