#pragma once

#include <QByteArray>

#include "core/update/UpdateCheck.h"

// The update document's two texts: those of the root element's first
// "currentversion" and "releasedate" children. A document that is not
// well-formed XML reads as not loaded, like one that could not be fetched.
zelto::TRUpdateDocument UpdateDocumentFromXml(const QByteArray& aXml);
