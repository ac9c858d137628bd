#pragma once
// The right pane of the main window, "Object - info": four labels naming the
// selected object's kind, card position, size and name, and below them the tabs
// tbctrlObjectDetails with the text view memoObjectDetails (DFS side catalogues,
// the tape catalogue, the hex view, or the card info when the root is selected).

#include <QGroupBox>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"
#include "core/files/ObjectFiles.h"

class QLabel;
class QPlainTextEdit;
class QTabBar;
class QTableWidget;
class TExplorerContext;
class TObjectTree;

class TObjectDetails final : public QGroupBox {
  Q_OBJECT

 public:
  static constexpr char kClickToLoad[] = "Click to load details from Zelto";

  TObjectDetails(TExplorerContext& rContext, TObjectTree& rTree, QWidget* pParent = nullptr);

  // Fills the labels for the entry, or clears them for none.
  void UpdateObjectInfo(const TRZelto_CatalogueEntry* pCatEntry);
  // Rebuilds the tabs and the text for the entry; with lLoadNow false an object
  // only invites a click.
  void UpdateObjectDetails(const TRZelto_CatalogueEntry* pCatEntry, bool lLoadNow);

  // 1-based number of the tab the user last chose; 0 until then.
  std::uint8_t intDetailsTab() const { return FintDetailsTab; }
  void SetDetailsTab(std::uint8_t intTab) { FintDetailsTab = intTab; }
  // The text view runs the load when clicked.
  bool lClickToLoad() const { return FlClickActive; }

  // The files of the side or tape whose tab is current: the entry and side they
  // belong to (none while no file table shows), and the names of the selected rows.
  const TRZelto_CatalogueEntry* FilesEntry() const { return FpFilesEntry; }
  const std::string& strFilesSide() const { return FstrFilesSide; }
  QStringList SelectedFileNames() const;
  // Makes the row of that file current and selected; false when the table has none.
  bool SelectFile(const QString& strName);
  // Loads the details of the entry again (after its files changed), keeping the tab.
  void ReloadFiles(const TRZelto_CatalogueEntry* pEntry);

  QStringList TabCaptions() const;
  QString Text() const;
  // The pane's width at which hex rows of that many bytes show whole, without a
  // horizontal scroll bar.
  int WidthForHexRows(int intBytesPerRow) const;

  void memoObjectDetailsClick();
  void tbctrlObjectDetailsChange(int intIndex);

  QLabel* lblObjectType;
  QLabel* lblObjectMMCPosition;
  QLabel* lblObjectSize;
  QLabel* lblObjectFullname;
  QTabBar* tbctrlObjectDetails;
  QPlainTextEdit* memoObjectDetails;
  // The files of a DFS side or tape: name, locked, load, exec, length, sector; sortable.
  QTableWidget* strnggrdObjectFiles;

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  int AddTab(const QString& strCaption);
  void ChooseAmongTabs(QStringList& aLines, const std::function<QStringList(int)>& fnCatalogue,
                       const TRZelto_CatalogueEntry& rEntry);
  QStringList ShowHexView(const TRZelto_CatalogueEntry& rEntry);
  QStringList ShowHexOnlyDetails(const TRZelto_CatalogueEntry& rEntry);
  QStringList ShowADFSDiscDetails(const TRZelto_CatalogueEntry& rEntry);
  QStringList ShowDFSDiscDetails(const TRZelto_CatalogueEntry& rEntry);
  QStringList ShowTapeDetails(const TRZelto_CatalogueEntry& rEntry);
  QStringList ShowCardInfo();
  void SetClickToLoad(bool lActive);
  void ShowFiles(const TRZelto_CatalogueEntry& rEntry, const std::string& strSide,
                 const std::vector<zelto::TRObjectFile>& aFiles);
  void HideFiles();
  std::string ThousandsSeparator() const;

  TExplorerContext& FrContext;
  TObjectTree& FrTree;
  std::uint8_t FintDetailsTab = 0;
  bool FlClickActive = true;
  const TRZelto_CatalogueEntry* FpFilesEntry = nullptr;
  std::string FstrFilesSide;
};
