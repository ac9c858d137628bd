#pragma once
// Starting the emulator on an image: its arguments from the options of the settings,
// its working folder, and the message when it cannot be started.

#include <QString>
#include <QStringList>

// The options split into arguments as a shell would (quotes group, nothing is run),
// then "$img$" in any case replaced by the image's path inside each argument, so a
// path with spaces stays one argument. No options: the path alone.
QStringList EmulatorArguments(const QString& strOptions, const QString& strImage);

// The emulator's own folder, which it is started in.
QString EmulatorWorkingFolder(const QString& strEmulatorPath);

// Starts the emulator without waiting for it. Empty when it started; otherwise the
// message to show: "Could not open the emulator - " + reason + "." and the line
// about the settings.
QString StartEmulator(const QString& strEmulatorPath, const QStringList& aArguments);
