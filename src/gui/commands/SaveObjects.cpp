/*
 * Prepares the save dialog for a catalogue entry and copies the entry's bytes from the card into a
 * PC file. Whether the bytes are a UEF container is read from the card and passed to the dialog
 * setup, which picks filter and extension by it. The copy goes through an output file that is
 * either committed whole or discarded.
 */
#include "gui/commands/SaveObjects.h"

#include <QDir>
#include <algorithm>
#include <vector>

#include "core/card/ObjectKindTable.h"
#include "core/card/ZeltoObjects.h"
#include "core/common/TextCompare.h"
#include "core/pcfiles/OutputFile.h"
#include "core/view/DamageText.h"
#include "gui/shell/CoreText.h"

namespace {

constexpr std::size_t kUEFSignatureLength = 10;  // "UEF File!" and a zero byte

std::string NativePath(const QString& strPath) { return QDir::toNativeSeparators(strPath).toStdString(); }

}  // namespace

// Compares the text up to the first zero byte with the signature. Entries with fewer than ten
// readable bytes are turned down before the read, and a failed read counts as no UEF. If none of
// the ten bytes is zero, the text is ten characters long and cannot equal the nine of the
// signature.
bool ObjectIsUEF(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry) {
  if (rZelto.intReadableBytes(rEntry) < kUEFSignatureLength) return false;
  char aSignature[kUEFSignatureLength] = {};
  if (!rZelto.ReadMMC(aSignature, rEntry.intMMCAddress, kUEFSignatureLength)) return false;
  const std::string_view strText(aSignature,
                                 std::find(aSignature, aSignature + kUEFSignatureLength, '\0') - aSignature);
  return zelto::SameText(strText, "UEF File!");
}

// An entry named "A/B" is proposed as "A_B", since the slash would otherwise be taken as a folder.
QString ProposedFileName(const TRZelto_CatalogueEntry& rEntry) {
  QString strName = FromLatin1(zelto::EntryName(rEntry));
  for (QChar& c : strName)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char('_');
  return strName;
}

TRFileDialogSetup SaveDialogSetup(const TRZelto_CatalogueEntry& rEntry, bool lObjectIsUEF) {
  const zelto::TRObjectKind& rKind = zelto::FindObjectKind(rEntry);
  const zelto::TRSaveChoice rChoice = zelto::SaveChoice(rKind, lObjectIsUEF);
  TRFileDialogSetup r;
  r.strFilter = FromLatin1(rChoice.strFilter);
  r.intFilterIndex = rChoice.intFilterIndex;
  r.strDefaultExt = FromLatin1(rChoice.strExtension);
  const QString strKind = FromLatin1(std::string(rKind.strKindWord));
  const QString strName = FromLatin1(zelto::EntryName(rEntry));
  // The title shows the entry's name as it is; only the proposed file name has its characters
  // replaced.
  r.strTitle = QStringLiteral("Save ") + strKind + QLatin1Char(' ') + strName + QStringLiteral(" as...");
  r.strFileName = ProposedFileName(rEntry);
  return r;
}

// For callers that show no progress: the other overload does the work with a progress object that
// stands in for a real one.
bool SaveObjectToFile(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const QString& strPath,
                      TUserMessages& rMessages) {
  TNoProgress rNoProgress;
  return SaveObjectToFile(rZelto, rEntry, strPath, rNoProgress, rMessages);
}

bool SaveObjectToFile(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const QString& strPath,
                      TProgress& rProgress, TUserMessages& rMessages) {
  // The dialog asked before an existing file is replaced; the card itself, a link or a
  // device never is, and the file takes its name only once it is whole.
  zelto::TOutputFile file;
  if (!file.Create(NativePath(strPath), true, rZelto.strDeviceName(), rMessages)) return false;
  // A damaged entry gives what the card holds of it, and a warning once it is saved.
  const zelto::TObjectRead read = zelto::ReadObject(
      rZelto, rEntry, [&](const std::uint8_t* p, std::uint32_t n) { return file.Write(p, n, rMessages); }, rProgress,
      rMessages);
  // Commit is tried only after a complete read. A failed or cancelled read and a failed commit all
  // end in Discard, so the warning below is reached only for a file that was really saved.
  if (read != zelto::TObjectRead::Done || !file.Commit(rMessages)) {
    file.Discard();
    return false;
  }
  zelto::WarnIfSavedDamaged(rZelto, rEntry, rMessages);
  return true;
}
