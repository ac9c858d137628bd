// Objects dragged out of the tree into the PC's file manager: each selected object is
// written, as Save writes it, into a private folder that lives until the next drag or
// the program's end (file managers copy after the drag has ended), and offered as a
// file URL.

#include "gui/commands/DragObjects.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "core/card/ObjectKindTable.h"
#include "gui/commands/ObjectCommands.h"
#include "gui/commands/SaveObjects.h"
#include "gui/view/ObjectTree.h"

namespace {

// Below this many bytes the read is over before a progress window could be seen.
constexpr std::uint64_t kProgressFromBytes = 1024 * 1024;

// The read of one object as its share of the whole drag's bar.
class TShareProgress final : public TProgress {
 public:
  TShareProgress(TProgress& rWhole, double fltStart, double fltShare, std::string strName)
      : FrWhole(rWhole), FfltStart(fltStart), FfltShare(fltShare), FstrName(std::move(strName)) {}
  void Start(const std::string&, bool, bool) override {}
  bool UpdateProgress(float fltPct, const std::string&) override {
    return FrWhole.UpdateProgress(static_cast<float>(FfltStart + fltPct * FfltShare / 100.0), FstrName);
  }
  std::uint32_t Finish() override { return 0; }

 private:
  TProgress& FrWhole;
  double FfltStart;
  double FfltShare;
  std::string FstrName;
};

}  // namespace

QString DragFileName(const QString& strProposed, const QString& strExt, QSet<QString>& aTaken) {
  // Save's proposed name, with the characters that other PCs' file names refuse too.
  QString strName = strProposed;
  for (QChar& c : strName)
    if (QStringLiteral(":*?\"<>|").contains(c)) c = QLatin1Char('_');
  if (strName.isEmpty()) strName = QStringLiteral("_");
  const QString strFile = WithExtension(strName, strExt);
  // Names that differ only in case are one file on many file systems.
  QString strUnique = strFile;
  const qsizetype intStem = strExt.isEmpty() ? strFile.size() : strFile.size() - strExt.size() - 1;
  for (int n = 2; aTaken.contains(strUnique.toLower()); ++n)
    strUnique = strFile.left(intStem) + QStringLiteral(" (%1)").arg(n) + strFile.mid(intStem);
  aTaken.insert(strUnique.toLower());
  return strUnique;
}

std::unique_ptr<QTemporaryDir> NewDragFolder(TUserMessages& rMessages, const std::string& strWhat) {
  auto pFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zeltoexplorer-drag-XXXXXX"));
  if (pFolder->isValid()) return pFolder;
  rMessages.Error("Could not create a temporary folder in '" + QDir::toNativeSeparators(QDir::tempPath()).toStdString() +
                  "' for the dragged " + strWhat + ".");
  return nullptr;
}

std::unique_ptr<QMimeData> TObjectCommands::MakeDragMimeData(const std::vector<TMyTreeNode*>& aNodes) {
  // Nothing is read while the card is being changed.
  if (!lDropAllowed()) return nullptr;
  // What Save writes: every object node; groups and the root are no files. Deleted
  // objects are left on the card.
  std::vector<PRZelto_CatalogueEntry> aEntries;
  for (const TMyTreeNode* pNode : aNodes)
    if (pNode->Data() && pNode->Data()->intObjectMaintype != zelto::kTypeDeleted) aEntries.push_back(pNode->Data());
  auto pMime = std::make_unique<QMimeData>();
  if (aEntries.empty()) return pMime;

  TZelto& rZelto = FrHost.Context().Zelto();
  TUserMessages& rMessages = FrHost.Context().Messages();
  std::unique_ptr<QTemporaryDir> pFolder = NewDragFolder(rMessages, "objects");
  if (!pFolder) return nullptr;
  std::uint64_t intTotal = 0;
  for (const PRZelto_CatalogueEntry pEntry : aEntries) intTotal += rZelto.intReadableBytes(*pEntry);
  TNoProgress rNoProgress;
  TProgress& rProgress = intTotal >= kProgressFromBytes ? FrHost.Context().Progress() : rNoProgress;
  rProgress.Start(aEntries.size() == 1 ? std::string("Preparing 1 object for dragging...")
                                       : "Preparing " + std::to_string(aEntries.size()) + " objects for dragging...",
                  true, true);
  QList<QUrl> aUrls;
  QSet<QString> aTaken;
  std::uint64_t intDone = 0;
  bool lWritten = true;
  for (const PRZelto_CatalogueEntry pEntry : aEntries) {
    const bool lUEF = zelto::SaveAsDependsOnUEF(zelto::FindObjectKind(*pEntry)) && ObjectIsUEF(rZelto, *pEntry);
    const TRFileDialogSetup rSetup = SaveDialogSetup(*pEntry, lUEF);
    const QString strPath = pFolder->filePath(DragFileName(rSetup.strFileName, rSetup.strDefaultExt, aTaken));
    const std::uint32_t intBytes = rZelto.intReadableBytes(*pEntry);
    TShareProgress rShare(rProgress,
                          intTotal ? 100.0 * static_cast<double>(intDone) / static_cast<double>(intTotal) : 0,
                          intTotal ? 100.0 * intBytes / static_cast<double>(intTotal) : 0, zelto::EntryName(*pEntry));
    lWritten = SaveObjectToFile(rZelto, *pEntry, strPath, rShare, rMessages);
    if (!lWritten) break;
    intDone += intBytes;
    aUrls.append(QUrl::fromLocalFile(strPath));
  }
  rProgress.Finish();
  // Reading moves the cache window, which the zoomed bar shows.
  FrHost.ShowCardState();
  // A failed or cancelled read starts no drag; its folder goes at once.
  if (!lWritten) return nullptr;
  FpDragFolder = std::move(pFolder);
  pMime->setUrls(aUrls);
  return pMime;
}

void TObjectCommands::InstallDragOut() {
  FrHost.ObjectTree().SetDragDataMaker(
      [this](const std::vector<TMyTreeNode*>& aNodes) { return MakeDragMimeData(aNodes); });
}
