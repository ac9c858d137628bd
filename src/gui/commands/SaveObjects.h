#pragma once
// Saving objects to PC files: how the save dialog is set up for an object, and the
// copy of the object's bytes, as they lie on the card, into the chosen file.

#include <QString>

#include "core/card/Zelto.h"
#include "core/ui/Progress.h"
#include "gui/commands/FileDialogs.h"

// Whether the object's bytes are a UEF container (the file written would be a real
// .uef); tapes usually lie on the card as plain tape blocks.
bool ObjectIsUEF(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry);

// Title, filter, filter index, default extension and proposed name for one object.
TRFileDialogSetup SaveDialogSetup(const TRZelto_CatalogueEntry& rEntry, bool lObjectIsUEF);

// The object's name as a file name: path separators and control characters become "_".
QString ProposedFileName(const TRZelto_CatalogueEntry& rEntry);

// Creates (or replaces) the file and writes the object's bytes into it, reporting
// every failure; a failed card read leaves the file empty. A damaged entry gives
// the bytes the card holds of it, followed by a warning.
bool SaveObjectToFile(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const QString& strPath,
                      TUserMessages& rMessages);
// The same with the read's progress going to rProgress (started by the caller). A
// Cancel there ends it with false and no message; what the file holds then is the
// caller's to throw away.
bool SaveObjectToFile(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const QString& strPath,
                      TProgress& rProgress, TUserMessages& rMessages);
