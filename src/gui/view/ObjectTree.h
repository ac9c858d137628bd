#pragma once
// treevwObjects: every object of the card's catalogue, grouped by kind and, for
// tools and disc/tape images, by the dots in their names. Besides building and
// tidying itself it keeps the order in which nodes were selected, filters the
// keys, renames objects in place, moves disc/tape images between name groups
// by drag and drop, and lets the selected objects be dragged out as files.

#include <QTreeWidget>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/view/MyTreeNode.h"

class QDrag;
class QMimeData;
class TExplorerContext;
class TZelto;

class TObjectTree final : public QTreeWidget {
  Q_OBJECT

 public:
  // Positions of the kind groups below the root.
  enum TKindGroup { kDeletedObjects = 0, kFilingsystems = 1, kTools = 2, kDiscsTapes = 3 };
  static constexpr std::size_t kMovedNameLength = 40;

  explicit TObjectTree(TExplorerContext& rContext, QWidget* pParent = nullptr);
  ~TObjectTree() override;

  // Throws the tree away and builds it again from the card store and the settings;
  // selects the root at the end.
  void PopulateTreeInfo();
  // Appends the node of one entry below a kind group, making name groups as needed.
  // The rebuild's search for a group looks back from the last child and stops early,
  // as catalogue order allows; lSearchAllGroups looks at every child, for nodes
  // added to a tree whose groups are in any order.
  TMyTreeNode* AddObjectToTree(TMyTreeNode* pKindGroup, PRZelto_CatalogueEntry pCatEntry,
                               bool lSearchAllGroups = false);
  // Removes emptied name groups and data-less nodes below the kind groups, then
  // sorts every level below the kind groups.
  void TidyTreeNodes();
  static TMyTreeNode* FindTreeNode(TMyTreeNode* pStart, PRZelto_CatalogueEntry pCatEntry);
  bool SelectTreeNode(PRZelto_CatalogueEntry pCatEntry);

  TMyTreeNode* RootNode() const { return FpRootNode; }
  // The kind group at that position below the root, or none (no Zelto catalogue).
  TMyTreeNode* KindGroup(int intPosition) const;
  TMyTreeNode* CurrentNode() const { return static_cast<TMyTreeNode*>(currentItem()); }
  // At least two nodes: a root with children.
  bool HasAtLeastTwoNodes() const;
  int NodeCount() const;
  // The selected nodes in the order in which they were selected.
  std::vector<TMyTreeNode*> SelectedNodes() const;

  bool lEditingNode() const { return FlEditingNode; }

  // A change of many nodes at once (delete, tidy, drop): the tree is taken out of
  // the view until the outermost End, so no node costs a row signal of its own;
  // the expanded groups, the selection (in its order) and the focused node that
  // are still there come back. Nodes removed meanwhile are freed only at the end.
  void BeginBulkChange();
  void EndBulkChange();
  class TBulkChange {
   public:
    explicit TBulkChange(TObjectTree& rTree) : FrTree(rTree) { FrTree.BeginBulkChange(); }
    ~TBulkChange() { FrTree.EndBulkChange(); }
    TBulkChange(const TBulkChange&) = delete;
    TBulkChange& operator=(const TBulkChange&) = delete;

   private:
    TObjectTree& FrTree;
  };
  // The icon of an entry's node: its kind's, or a warning sign when it is damaged.
  QIcon EntryIcon(const TRZelto_CatalogueEntry& rEntry) const;
  // The root's text: the drive and what the store found there.
  static QString RootText(const TZelto& rZelto, const std::string& strDrive);

  // The drag acceptance rule: may pDragged (D) be dropped on pTarget (T)?
  bool DropAccepted(const TMyTreeNode* pDragged, const TMyTreeNode* pTarget) const;
  // The drop onto pTarget of every selected node that the rule accepts.
  void DropOnto(TMyTreeNode* pTarget);
  // The dotted name prefix of a node below its kind group ("OLD." for the group OLD).
  static QString GroupPrefix(const TMyTreeNode* pNode);

  // What a drag of the selected nodes carries besides the tree's own format (the
  // objects as files); none refuses the drag. Without a maker the drag carries only
  // the tree's format.
  using TDragDataMaker = std::function<std::unique_ptr<QMimeData>(const std::vector<TMyTreeNode*>&)>;
  void SetDragDataMaker(TDragDataMaker fnMaker) { FfnDragDataMaker = std::move(fnMaker); }
  // Runs the started drag, with its allowed and proposed actions, instead of QDrag::exec
  // (tests look at it without a drag loop).
  using TDragRunner = std::function<void(QDrag&, Qt::DropActions, Qt::DropAction)>;
  void SetDragRunner(TDragRunner fnRunner) { FfnDragRunner = std::move(fnRunner); }

  // The end of an in-place rename: stores prefix + strText as the object's name, or
  // shows why it cannot and puts the node's previous text back into strText.
  void treevwObjectsEdited(TMyTreeNode* pNode, QString& strText);

 signals:
  // The focused node changed to a node (never to none).
  void treevwObjectsChange(TMyTreeNode* pNode);
  void ObjectRenamed(PRZelto_CatalogueEntry pCatEntry);
  // Entries changed by a drop (the usage bar and cache indicator follow).
  void CardChanged();
  void AddObjectsKey();
  void DeleteObjectsKey();
  void RefreshTreeKey();
  // Enter on a node: its details are loaded now, also with auto-view off.
  void LoadDetailsKey(TMyTreeNode* pNode);

 protected:
  bool edit(const QModelIndex& rIndex, EditTrigger trigger, QEvent* pEvent) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& rIndex, const QEvent* pEvent) const override;
  void closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint hint) override;
  void keyReleaseEvent(QKeyEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  void rowsAboutToBeRemoved(const QModelIndex& rParent, int intStart, int intEnd) override;

 private:
  friend class TTreeRenameDelegate;
  void SetEditingNode(bool lEditing) { FlEditingNode = lEditing; }
  void OnCurrentItemChanged(QTreeWidgetItem* pCurrent);
  void OnSelectionChanged(const QItemSelection& rSelected, const QItemSelection& rDeselected);
  void ForgetSelected(QTreeWidgetItem* pItem);
  // Selects the visible nodes from pFrom to pTo (either way round), nothing else.
  void SelectRun(QTreeWidgetItem* pFrom, QTreeWidgetItem* pTo);
  bool CardHasCatalogue() const;
  QIcon IconFor(int intIndex) const;
  void RemoveEmptyGroupNodes(TMyTreeNode* pNode);
  void SortBelow(TMyTreeNode* pNode);
  void MoveTreeNode(TMyTreeNode* pNode, const QString& strPrefix, std::vector<std::unique_ptr<TMyTreeNode>>& aRemoved,
                    std::vector<PRZelto_CatalogueEntry>& aMoved);

  TExplorerContext& FrContext;
  TMyTreeNode* FpRootNode = nullptr;
  // What a bulk change keeps of the view, and the nodes it removed.
  int FintBulkDepth = 0;
  bool FlRootDetached = false;
  std::vector<TMyTreeNode*> FaBulkSelection;
  std::vector<QTreeWidgetItem*> FaBulkExpanded;
  QTreeWidgetItem* FpBulkCurrent = nullptr;
  int FintBulkScroll = 0;
  std::vector<std::unique_ptr<TMyTreeNode>> FaBulkRemoved;
  bool FlEditingNode = false;
  TDragDataMaker FfnDragDataMaker;
  TDragRunner FfnDragRunner;
  const QTreeWidgetItem* FpPressedItem = nullptr;  // compared only, never followed
  // Selection order: a list for the order, a map for finding a node in it.
  std::list<TMyTreeNode*> FaSelectionOrder;
  std::unordered_map<TMyTreeNode*, std::list<TMyTreeNode*>::iterator> FaSelectionPos;
};
