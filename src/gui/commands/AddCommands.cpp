// Adding objects from the window: Add Object(s) (also the tree's Insert key) and files
// dropped on the window, both through the add dialog.

#include <QLocale>

#include "core/add/FileAnalysis.h"
#include "gui/add/AddFile.h"
#include "gui/commands/ObjectCommands.h"

std::optional<zelto::TImportResult> TObjectCommands::ShowAddDialog(TAddList& aAddList) {
  TExplorerContext& rContext = FrHost.Context();
  FlAdding = true;
  TfrmAddFile frmAddFile(rContext.Zelto(), rContext.objSettings, rContext.Messages(), rContext.Progress(),
                         rContext.lIconsLoaded ? &rContext.imglstObjectIcons : nullptr, &FrHost.DialogParent());
  frmAddFile.SetAddList(std::move(aAddList));
  const bool lOK = frmAddFile.exec() == QDialog::Accepted;
  FlAdding = false;
  // What the user left in the list is what the import was given.
  aAddList = frmAddFile.AddList();
  if (!lOK) return std::nullopt;
  return frmAddFile.ImportResult();
}

void TObjectCommands::actnAddObjectsExecute() {
  // The item is hidden on a card without a catalogue; the Insert key finds nothing to add to.
  if (FlAdding || !FrHost.Context().Zelto().lValidZelto()) return;
  TAddList aAddList;
  const std::optional<zelto::TImportResult> rResult = ShowAddDialog(aAddList);
  ShowAddOutcome(rResult, aAddList);
}

void TObjectCommands::ShowAddOutcome(const std::optional<zelto::TImportResult>& rResult, const TAddList& aAddList) {
  if (!rResult) return;
  FrHost.RebuildTree();
  FrHost.ShowCardState();
  if (rResult->lCancelled)
    FrHost.Context().Messages().Information(
        zelto::ImportCancelledText(*rResult, aAddList, QLocale().groupSeparator().toStdString()));
}

namespace {

constexpr std::size_t kFilesPerCancelCheck = 256;

}  // namespace

void TObjectCommands::DropFiles(const QStringList& aPaths) {
  FrHost.RunCommand([this, aPaths] { AddDroppedFiles(aPaths); });
}

void TObjectCommands::AddDroppedFiles(const QStringList& aPaths) {
  TExplorerContext& rContext = FrHost.Context();
  TZelto& rZelto = rContext.Zelto();
  TUserMessages& rMessages = rContext.Messages();
  if (FlAdding || aPaths.isEmpty()) return;
  if (!rZelto.lValidZelto()) {
    rMessages.Error(rZelto.lValidDevice() ? "No Zelto-formatted card - you cannot drop files.\n\n"
                                            "Please format the MMC-card first (Tools|Format MMC)."
                                          : "No valid device - you cannot drop files.\n\n"
                                            "Please insert a MMC-card or select the correct drive (Tools|Settings).");
    return;
  }

  TProgress& rProgress = rContext.Progress();
  const std::size_t intCount = static_cast<std::size_t>(aPaths.size());
  rProgress.Start("Checking filenames (" + std::to_string(intCount) + " files or folders)...", true, true);
  TAddList aAddList;
  float fltPct = 0.0f;
  bool lCancelled = false;
  const auto Update = [&] {
    lCancelled = rProgress.UpdateProgress(fltPct, std::to_string(aAddList.size()) + " files found");
    return lCancelled;
  };
  // Inside a big folder Cancel is asked again every few hundred files and folders.
  std::size_t intMet = 0;
  const auto CancelledInFolder = [&] { return lCancelled || (++intMet % kFilesPerCancelCheck == 0 && Update()); };
  for (std::size_t i = 0; i < intCount; ++i) {
    fltPct = static_cast<float>(i) / static_cast<float>(intCount) * 100.0f;
    if (Update()) break;
    zelto::AddPathToList(aAddList, aPaths[static_cast<qsizetype>(i)].toStdString(), rMessages, CancelledInFolder);
    if (lCancelled) break;
  }
  rProgress.Finish();

  const std::optional<zelto::TImportResult> rResult = ShowAddDialog(aAddList);
  ShowAddOutcome(rResult, aAddList);
}
