#include "gui/view/ObjectTree.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <unordered_set>

#include "core/card/BlockDevice.h"
#include "core/view/DamageText.h"
#include "gui/shell/CoreText.h"
#include "gui/shell/ExplorerContext.h"
#include "gui/view/TreeRenameDelegate.h"

namespace {

constexpr char kDragFormat[] = "application/x-zeltoexplorer-tree-nodes";

ushort Fold(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'a' && u <= 'z') ? static_cast<ushort>(u - 32) : u;
}

}  // namespace

int CompareNodeText(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const ushort ca = Fold(a[i]);
    const ushort cb = Fold(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

TObjectTree::TObjectTree(TExplorerContext& rContext, QWidget* pParent) : QTreeWidget(pParent), FrContext(rContext) {
  setObjectName(QStringLiteral("treevwObjects"));
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setIndentation(19);
  setMinimumWidth(120);
  setIconSize(QSize(TObjectIconList::kWidth, TObjectIconList::kHeight));
  setUniformRowHeights(true);
  // A long card path keeps both its start and what the store found there in sight;
  // the whole text is the root's tooltip.
  setTextElideMode(Qt::ElideMiddle);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegate(new TTreeRenameDelegate(this));
  // The selection stays visible when the tree loses the focus.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(palette);

  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* pCurrent, QTreeWidgetItem*) { OnCurrentItemChanged(pCurrent); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TObjectTree::OnSelectionChanged);
}

TObjectTree::~TObjectTree() = default;

bool TObjectTree::CardHasCatalogue() const { return FrContext.HasStore() && FrContext.Zelto().lValidZelto(); }

QIcon TObjectTree::IconFor(int intIndex) const {
  return FrContext.lIconsLoaded ? FrContext.imglstObjectIcons.Icon(intIndex) : QIcon();
}

QIcon TObjectTree::EntryIcon(const TRZelto_CatalogueEntry& rEntry) const {
  // The platform style's warning sign, which needs no icon theme.
  if (FrContext.HasStore() && FrContext.Zelto().lCardDamaged() && !FrContext.Zelto().strEntryDamage(&rEntry).empty())
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
  return IconFor(FrContext.imglstObjectIcons.GetCatEntryIconIndex(rEntry));
}

QString TObjectTree::RootText(const TZelto& rZelto, const std::string& strDrive) {
  const QString strDriveShown = FromCoreText(DriveDisplayName(strDrive));
  switch (rZelto.CardState()) {
    case TCardState::Unreadable:
      return strDriveShown + QStringLiteral(" (unreadable)");
    case TCardState::DamagedCatalogue:
      return strDriveShown + QStringLiteral(" (damaged Zelto catalogue)");
    case TCardState::InUse:
      return strDriveShown + QStringLiteral(" (in use)");
    default:
      break;
  }
  if (rZelto.lValidZelto()) return strDriveShown + QStringLiteral(" (Zelto)");
  if (rZelto.lValidDevice()) return strDriveShown + QStringLiteral(" (no Zelto filingsystem)");
  if (!strDrive.empty()) return strDriveShown + QStringLiteral(" (no MMC present)");
  return QStringLiteral("(no device defined)");
}

void TObjectTree::PopulateTreeInfo() {
  clear();
  FpRootNode = nullptr;
  FaSelectionOrder.clear();
  FaSelectionPos.clear();

  const TZelto& rZelto = FrContext.Zelto();
  const std::vector<PRZelto_CatalogueEntry>& aCatalogue = rZelto.aCatalogue();
  TProgress& rProgress = FrContext.Progress();
  rProgress.Start("Building tree (" + std::to_string(aCatalogue.size()) + " objects)...", false, true);

  // Built apart from the view and inserted whole: one model update, not one per node.
  auto* pRoot = new TMyTreeNode(RootText(rZelto, FrContext.strDriveInUse()), zelto::kTypeDeleted);
  if (rZelto.lValidZelto()) {
    const char* aGroupTexts[] = {"Deleted objects", "Filingsystems", "Tools", "Discs/tapes"};
    TMyTreeNode* aGroups[4];
    for (int i = 0; i < 4; ++i) {
      aGroups[i] = new TMyTreeNode(QString::fromLatin1(aGroupTexts[i]), i);
      aGroups[i]->setIcon(0, IconFor(kIconOther));
      pRoot->addChild(aGroups[i]);
    }
    const double fltCount = static_cast<double>(aCatalogue.size());
    for (std::size_t i = 0; i < aCatalogue.size(); ++i) {
      rProgress.UpdateProgress(static_cast<float>(static_cast<double>(i + 1) / fltCount * 100.0), {});
      const PRZelto_CatalogueEntry pEntry = aCatalogue[i];
      if (pEntry->intObjectMaintype <= zelto::kTypeImage) AddObjectToTree(aGroups[pEntry->intObjectMaintype], pEntry);
    }
  }
  pRoot->setIcon(0, IconFor(kIconOther));
  // A long device path can leave the text cut off in a narrow tree.
  pRoot->setToolTip(0, pRoot->Text());
  addTopLevelItem(pRoot);
  FpRootNode = pRoot;
  expandItem(pRoot);
  // The damaged objects' warning signs are in sight from the start.
  if (rZelto.lCardDamaged())
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
      const PRZelto_CatalogueEntry pEntry = static_cast<TMyTreeNode*>(*it)->Data();
      if (pEntry && !rZelto.strEntryDamage(pEntry).empty())
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) p->setExpanded(true);
    }
  setCurrentItem(pRoot, 0, QItemSelectionModel::ClearAndSelect);
  rProgress.Finish();
}

TMyTreeNode* TObjectTree::AddObjectToTree(TMyTreeNode* pKindGroup, PRZelto_CatalogueEntry pCatEntry,
                                          bool lSearchAllGroups) {
  QString strName = FromLatin1(zelto::EntryName(*pCatEntry));
  const int intKind = pCatEntry->intObjectMaintype;
  TMyTreeNode* pParent = pKindGroup;
  if (intKind == zelto::kTypeTool || intKind == zelto::kTypeImage) {
    const int intMaxBreaks = FrContext.objSettings.intTreeMaxNodeBreaks();
    qsizetype intDot;
    for (int intBreaks = 0; intBreaks < intMaxBreaks && (intDot = strName.indexOf(QLatin1Char('.'))) >= 0;
         ++intBreaks) {
      const QString strGroup = strName.left(intDot);
      strName = strName.mid(intDot + 1);
      // Children arrive in ascending order within one subtype, so the search runs
      // backwards and stops at the first child that sorts before the group.
      TMyTreeNode* pFound = nullptr;
      for (int i = pParent->childCount() - 1; i >= 0; --i) {
        TMyTreeNode* pChild = pParent->ChildNode(i);
        const int intCmp = CompareNodeText(strGroup, pChild->Text());
        if (intCmp == 0) {
          pFound = pChild;
          break;
        }
        if (intCmp > 0 && !lSearchAllGroups) break;
      }
      if (!pFound) {
        pFound = new TMyTreeNode(strGroup, intKind);
        pFound->setIcon(0, IconFor(kIconOther));
        pParent->addChild(pFound);
      }
      pParent = pFound;
    }
  }
  auto* pNode = new TMyTreeNode(strName, intKind, pCatEntry);
  pNode->setIcon(0, EntryIcon(*pCatEntry));
  const std::vector<std::string> aDamage = zelto::EntryDamageLines(FrContext.Zelto(), *pCatEntry);
  if (!aDamage.empty()) {
    QStringList aTip;
    for (const std::string& strLine : aDamage) aTip.append(FromCoreText(strLine));
    pNode->setToolTip(0, aTip.join(QLatin1Char('\n')));
  }
  pParent->addChild(pNode);
  return pNode;
}

void TObjectTree::RemoveEmptyGroupNodes(TMyTreeNode* pNode) {
  bool lAnyEmpty = false;
  for (int i = 0; i < pNode->childCount(); ++i) {
    TMyTreeNode* pChild = pNode->ChildNode(i);
    if (pChild->childCount() > 0) RemoveEmptyGroupNodes(pChild);
    if (pNode != FpRootNode && !pChild->Data() && pChild->childCount() == 0) lAnyEmpty = true;
  }
  if (!lAnyEmpty) return;
  // One pass over the children instead of one removal each: a group of thousands
  // would otherwise cost a move of its whole list per removed node.
  QList<QTreeWidgetItem*> aKept;
  for (QTreeWidgetItem* pItem : pNode->takeChildren()) {
    auto* pChild = static_cast<TMyTreeNode*>(pItem);
    if (!pChild->Data() && pChild->childCount() == 0)
      FaBulkRemoved.emplace_back(pChild);
    else
      aKept.append(pChild);
  }
  pNode->addChildren(aKept);
}

void TObjectTree::SortBelow(TMyTreeNode* pNode) {
  const auto Before = [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    return CompareNodeText(a->text(0), b->text(0)) < 0;
  };
  if (pNode->childCount() > 1) {
    QList<QTreeWidgetItem*> aChildren;
    aChildren.reserve(pNode->childCount());
    for (int i = 0; i < pNode->childCount(); ++i) aChildren.append(pNode->child(i));
    if (!std::is_sorted(aChildren.begin(), aChildren.end(), Before)) {
      aChildren = pNode->takeChildren();
      std::stable_sort(aChildren.begin(), aChildren.end(), Before);
      pNode->addChildren(aChildren);
    }
  }
  for (int i = 0; i < pNode->childCount(); ++i)
    if (pNode->child(i)->childCount() > 0) SortBelow(pNode->ChildNode(i));
}

void TObjectTree::TidyTreeNodes() {
  if (!FpRootNode) return;
  const TBulkChange bulk(*this);
  RemoveEmptyGroupNodes(FpRootNode);
  for (int i = 0; i < FpRootNode->childCount(); ++i) SortBelow(FpRootNode->ChildNode(i));
}

void TObjectTree::BeginBulkChange() {
  if (FintBulkDepth++ > 0 || !FpRootNode) return;
  FaBulkSelection.assign(FaSelectionOrder.begin(), FaSelectionOrder.end());
  FpBulkCurrent = currentItem();
  FintBulkScroll = verticalScrollBar()->value();
  FaBulkExpanded.clear();
  std::vector<QTreeWidgetItem*> aOpen{FpRootNode};
  while (!aOpen.empty()) {
    QTreeWidgetItem* pItem = aOpen.back();
    aOpen.pop_back();
    if (!pItem->isExpanded()) continue;
    FaBulkExpanded.push_back(pItem);
    for (int i = 0; i < pItem->childCount(); ++i)
      if (pItem->child(i)->childCount() > 0) aOpen.push_back(pItem->child(i));
  }
  setUpdatesEnabled(false);
  blockSignals(true);
  selectionModel()->blockSignals(true);
  takeTopLevelItem(indexOfTopLevelItem(FpRootNode));
  FlRootDetached = true;
}

void TObjectTree::EndBulkChange() {
  if (FintBulkDepth == 0 || --FintBulkDepth > 0) return;
  if (FlRootDetached && FpRootNode) {
    FlRootDetached = false;
    addTopLevelItem(FpRootNode);
    // Only nodes still in the tree come back; the removed ones are not freed yet, so
    // no new node can stand at the address of a noted one.
    std::unordered_set<const QTreeWidgetItem*> aInTree;
    for (QTreeWidgetItemIterator it(this); *it; ++it) aInTree.insert(*it);
    for (QTreeWidgetItem* pItem : FaBulkExpanded)
      if (aInTree.count(pItem)) pItem->setExpanded(true);
    FaSelectionOrder.clear();
    FaSelectionPos.clear();
    QItemSelection selection;
    for (TMyTreeNode* pNode : FaBulkSelection)
      if (aInTree.count(pNode) && !FaSelectionPos.count(pNode)) {
        FaSelectionPos.emplace(pNode, FaSelectionOrder.insert(FaSelectionOrder.end(), pNode));
        const QModelIndex index = indexFromItem(pNode);
        selection.select(index, index);
      }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (FpBulkCurrent && aInTree.count(FpBulkCurrent))
      selectionModel()->setCurrentIndex(indexFromItem(FpBulkCurrent), QItemSelectionModel::NoUpdate);
    selectionModel()->blockSignals(false);
    blockSignals(false);
    setUpdatesEnabled(true);
    verticalScrollBar()->setValue(FintBulkScroll);
    viewport()->update();
  }
  FaBulkSelection.clear();
  FaBulkExpanded.clear();
  FpBulkCurrent = nullptr;
  FaBulkRemoved.clear();
}

TMyTreeNode* TObjectTree::FindTreeNode(TMyTreeNode* pStart, PRZelto_CatalogueEntry pCatEntry) {
  if (!pStart) return nullptr;
  for (int i = 0; i < pStart->childCount(); ++i) {
    TMyTreeNode* pChild = pStart->ChildNode(i);
    if (pChild->Data() == pCatEntry) return pChild;
    if (pChild->childCount() > 0)
      if (TMyTreeNode* pFound = FindTreeNode(pChild, pCatEntry)) return pFound;
  }
  return nullptr;
}

bool TObjectTree::SelectTreeNode(PRZelto_CatalogueEntry pCatEntry) {
  TMyTreeNode* pNode = FindTreeNode(FpRootNode, pCatEntry);
  if (!pNode) return false;
  for (QTreeWidgetItem* pAncestor = pNode->parent(); pAncestor; pAncestor = pAncestor->parent())
    pAncestor->setExpanded(true);
  setCurrentItem(pNode, 0, QItemSelectionModel::ClearAndSelect);
  scrollToItem(pNode);
  return true;
}

TMyTreeNode* TObjectTree::KindGroup(int intPosition) const {
  if (!FpRootNode || intPosition < 0 || intPosition >= FpRootNode->childCount()) return nullptr;
  return FpRootNode->ChildNode(intPosition);
}

bool TObjectTree::HasAtLeastTwoNodes() const { return FpRootNode && FpRootNode->childCount() > 0; }

int TObjectTree::NodeCount() const {
  int intCount = 0;
  for (QTreeWidgetItemIterator it(const_cast<TObjectTree*>(this)); *it; ++it) ++intCount;
  return intCount;
}

std::vector<TMyTreeNode*> TObjectTree::SelectedNodes() const {
  return {FaSelectionOrder.begin(), FaSelectionOrder.end()};
}

void TObjectTree::OnCurrentItemChanged(QTreeWidgetItem* pCurrent) {
  // A change that leaves no node focused does nothing.
  if (pCurrent) emit treevwObjectsChange(static_cast<TMyTreeNode*>(pCurrent));
}

void TObjectTree::OnSelectionChanged(const QItemSelection& rSelected, const QItemSelection& rDeselected) {
  for (const QModelIndex& rIndex : rDeselected.indexes()) ForgetSelected(itemFromIndex(rIndex));
  for (const QModelIndex& rIndex : rSelected.indexes()) {
    auto* pNode = static_cast<TMyTreeNode*>(itemFromIndex(rIndex));
    if (pNode && !FaSelectionPos.count(pNode))
      FaSelectionPos.emplace(pNode, FaSelectionOrder.insert(FaSelectionOrder.end(), pNode));
  }
}

void TObjectTree::ForgetSelected(QTreeWidgetItem* pItem) {
  const auto it = FaSelectionPos.find(static_cast<TMyTreeNode*>(pItem));
  if (it == FaSelectionPos.end()) return;
  FaSelectionOrder.erase(it->second);
  FaSelectionPos.erase(it);
}

void TObjectTree::rowsAboutToBeRemoved(const QModelIndex& rParent, int intStart, int intEnd) {
  // The selection model does not report rows that go away: forget them here, with
  // everything below them, so the selection order never holds a freed node.
  if (!FaSelectionOrder.empty()) {
    QTreeWidgetItem* pParentItem = rParent.isValid() ? itemFromIndex(rParent) : invisibleRootItem();
    std::unordered_set<const QTreeWidgetItem*> aGoing;
    for (int i = intStart; i <= intEnd && pParentItem; ++i) aGoing.insert(pParentItem->child(i));
    std::vector<TMyTreeNode*> aForget;
    for (TMyTreeNode* pNode : FaSelectionOrder)
      for (const QTreeWidgetItem* p = pNode; p; p = p->parent())
        if (aGoing.count(p)) {
          aForget.push_back(pNode);
          break;
        }
    for (TMyTreeNode* pNode : aForget) ForgetSelected(pNode);
  }
  QTreeWidget::rowsAboutToBeRemoved(rParent, intStart, intEnd);
}

// --- keys and in-place rename ---------------------------------------------------

void TObjectTree::keyReleaseEvent(QKeyEvent* pEvent) {
  if (!pEvent->isAutoRepeat() && !FrContext.lOperationRunning()) {
    if (!FlEditingNode && CardHasCatalogue()) {
      switch (pEvent->key()) {
        case Qt::Key_Insert:
          emit AddObjectsKey();
          break;
        case Qt::Key_Delete:
          emit DeleteObjectsKey();
          break;
        case Qt::Key_F5:
          emit RefreshTreeKey();
          break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          if (CurrentNode()) emit LoadDetailsKey(CurrentNode());
          break;
        default:
          break;
      }
    } else if (FlEditingNode && pEvent->key() == Qt::Key_Escape) {
      FlEditingNode = false;
    }
  }
  QTreeWidget::keyReleaseEvent(pEvent);
}

bool TObjectTree::edit(const QModelIndex& rIndex, EditTrigger trigger, QEvent* pEvent) {
  const auto* pNode = static_cast<TMyTreeNode*>(itemFromIndex(rIndex));
  // Only object nodes of filing systems, tools and discs/tapes are renamed in place.
  const bool lAllowed =
      pNode && pNode->Data() && pNode->ZeltoObjectType() != zelto::kTypeDeleted && !FrContext.lOperationRunning();
  if (!lAllowed) {
    if (trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger)) FlEditingNode = false;
    return false;
  }
  return QTreeWidget::edit(rIndex, trigger, pEvent);
}

QItemSelectionModel::SelectionFlags TObjectTree::selectionCommand(const QModelIndex& rIndex,
                                                                  const QEvent* pEvent) const {
  // Ctrl+click adds or removes the node at once, also when it is selected already
  // (the item view would otherwise wait for a drag that never comes).
  if (pEvent && pEvent->type() == QEvent::MouseButtonPress && rIndex.isValid()) {
    const auto* pMouse = static_cast<const QMouseEvent*>(pEvent);
    if (pMouse->button() == Qt::LeftButton && pMouse->modifiers() == Qt::ControlModifier)
      return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
  }
  return QTreeWidget::selectionCommand(rIndex, pEvent);
}

void TObjectTree::mousePressEvent(QMouseEvent* pEvent) {
  // Shift+click: the run of visible nodes between the focused node and the clicked one.
  if (pEvent->button() == Qt::LeftButton && pEvent->modifiers() == Qt::ShiftModifier) {
    QTreeWidgetItem* pClicked = itemAt(pEvent->position().toPoint());
    if (pClicked && currentItem()) {
      SelectRun(currentItem(), pClicked);
      pEvent->accept();
      return;
    }
  }
  FpPressedItem = itemAt(pEvent->position().toPoint());
  QTreeWidget::mousePressEvent(pEvent);
}

void TObjectTree::mouseReleaseEvent(QMouseEvent* pEvent) {
  // A plain click on a node of a multiple selection makes it the only selected node
  // (the item view keeps the others, waiting for a drag of them all).
  QTreeWidgetItem* pItem = itemAt(pEvent->position().toPoint());
  const bool lCollapse = pEvent->button() == Qt::LeftButton && pEvent->modifiers() == Qt::NoModifier && pItem &&
                         pItem == FpPressedItem && pItem->isSelected() && FaSelectionOrder.size() > 1;
  QTreeWidget::mouseReleaseEvent(pEvent);
  if (lCollapse && FaSelectionOrder.size() > 1)
    selectionModel()->select(indexFromItem(pItem), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TObjectTree::SelectRun(QTreeWidgetItem* pFrom, QTreeWidgetItem* pTo) {
  std::vector<QTreeWidgetItem*> aRun;
  for (QTreeWidgetItem* p = pFrom; p && aRun.empty(); p = itemBelow(p))
    if (p == pTo)
      for (QTreeWidgetItem* q = pFrom; q; q = q == pTo ? nullptr : itemBelow(q)) aRun.push_back(q);
  if (aRun.empty())
    for (QTreeWidgetItem* q = pFrom; q; q = q == pTo ? nullptr : itemAbove(q)) aRun.push_back(q);
  QItemSelection selection;
  for (QTreeWidgetItem* p : aRun) {
    const QModelIndex index = indexFromItem(p);
    selection.select(index, index);
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  setCurrentItem(pTo, 0, QItemSelectionModel::NoUpdate);
}

void TObjectTree::closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint hint) {
  QTreeWidget::closeEditor(pEditor, hint);
  FlEditingNode = false;
}

void TObjectTree::treevwObjectsEdited(TMyTreeNode* pNode, QString& strText) {
  if (PRZelto_CatalogueEntry pEntry = pNode ? pNode->Data() : nullptr) {
    // The node shows the last part of the name; what the name groups took away
    // stays in front of the edited text.
    const std::string strFull = zelto::EntryName(*pEntry);
    const std::size_t intShown = static_cast<std::size_t>(pNode->Text().size());
    const std::string strPrefix = strFull.substr(0, strFull.size() > intShown ? strFull.size() - intShown : 0);
    const std::string strNewName = strPrefix + ToLatin1(strText);
    if (strNewName == strFull || FrContext.lOperationRunning()) {
      // An unchanged name changes nothing: the card stays as it was.
      strText = pNode->Text();
    } else if (!FrContext.Zelto().CheckWritable()) {
      strText = pNode->Text();
    } else if (strNewName.size() > zelto::kMaxNameLength) {
      FrContext.Messages().Error("The name you entered is too long (only " +
                                 std::to_string(zelto::kMaxNameLength - strPrefix.size()) + " characters allowed)");
      strText = pNode->Text();
    } else {
      TRZelto_CatalogueEntry rNew = *pEntry;
      zelto::SetEntryName(rNew, strNewName);
      FrContext.Zelto().UpdateCatEntry(pEntry, &rNew);
      emit ObjectRenamed(pEntry);
    }
  }
  FlEditingNode = false;
}

// --- moving disc and tape images between name groups ------------------------------

bool TObjectTree::DropAccepted(const TMyTreeNode* pDragged, const TMyTreeNode* pTarget) const {
  if (!pDragged || !pTarget) return false;
  if (pTarget->ZeltoObjectType() != zelto::kTypeImage) return false;
  if (pTarget->parent() == pDragged->parent() && pTarget->Data()) return false;  // onto a sibling object
  if (pTarget == pDragged->parent()) return false;                               // already there
  if (pTarget == FpRootNode) return false;
  if (pDragged->ZeltoObjectType() != pTarget->ZeltoObjectType()) return false;
  for (const QTreeWidgetItem* p = pTarget; p; p = p->parent())
    if (p == pDragged) return false;  // onto itself or below itself
  return true;
}

QString TObjectTree::GroupPrefix(const TMyTreeNode* pNode) {
  QString strPrefix;
  // Every node from pNode up to, not including, its kind group (the root's child).
  for (const QTreeWidgetItem* p = pNode; p && p->parent() && p->parent()->parent(); p = p->parent())
    strPrefix.prepend(p->text(0) + QLatin1Char('.'));
  return strPrefix;
}

void TObjectTree::MoveTreeNode(TMyTreeNode* pNode, const QString& strPrefix,
                               std::vector<std::unique_ptr<TMyTreeNode>>& aRemoved,
                               std::vector<PRZelto_CatalogueEntry>& aMoved) {
  while (pNode->childCount() > 0)
    MoveTreeNode(pNode->ChildNode(0), strPrefix + pNode->Text() + QLatin1Char('.'), aRemoved, aMoved);
  if (PRZelto_CatalogueEntry pEntry = pNode->Data()) {
    std::string strNewName = ToLatin1(strPrefix + pNode->Text());
    if (strNewName.size() > kMovedNameLength) strNewName.resize(kMovedNameLength);
    TRZelto_CatalogueEntry rNew = *pEntry;
    zelto::SetEntryName(rNew, strNewName);
    FrContext.Zelto().UpdateCatEntry(pEntry, &rNew);
    aMoved.push_back(pEntry);
  }
  QTreeWidgetItem* pParent = pNode->parent();
  aRemoved.emplace_back(static_cast<TMyTreeNode*>(pParent->takeChild(pParent->indexOfChild(pNode))));
}

void TObjectTree::DropOnto(TMyTreeNode* pTarget) {
  // Nothing moves while an operation holds the store and the tree.
  if (!pTarget || !FpRootNode || FrContext.lOperationRunning()) return;
  const std::vector<TMyTreeNode*> aNoted = SelectedNodes();
  const TMyTreeNode* pGroup = pTarget->Data() ? pTarget->ParentNode() : pTarget;
  const QString strPrefix = GroupPrefix(pGroup);

  // Moved nodes are detached and freed only at the end, so a node noted above is
  // never mistaken for a new one at the same address.
  std::vector<std::unique_ptr<TMyTreeNode>> aRemoved;
  std::vector<PRZelto_CatalogueEntry> aMoved;
  auto Removed = [&aRemoved](const TMyTreeNode* p) {
    for (const auto& pGone : aRemoved)
      if (pGone.get() == p) return true;
    return false;
  };
  // One refusal for the whole drop on a card that must not be written.
  const bool lAnyAccepted =
      std::any_of(aNoted.begin(), aNoted.end(), [&](const TMyTreeNode* p) { return DropAccepted(p, pTarget); });
  if (lAnyAccepted && !FrContext.Zelto().CheckWritable()) return;
  {
    const TBulkChange bulk(*this);
    for (TMyTreeNode* pNode : aNoted) {
      if (Removed(pNode) || Removed(pTarget)) continue;
      if (!DropAccepted(pNode, pTarget)) continue;
      MoveTreeNode(pNode, strPrefix, aRemoved, aMoved);
    }
    // The moved objects get their new nodes once every move is done: a new node can
    // then never land inside a group that this drop is still emptying. A moved
    // object joins the group of its name wherever that stands among its siblings.
    for (PRZelto_CatalogueEntry pEntry : aMoved) AddObjectToTree(KindGroup(kDiscsTapes), pEntry, true);
    TidyTreeNodes();
  }
  emit CardChanged();
}

void TObjectTree::startDrag(Qt::DropActions) {
  TMyTreeNode* pNode = CurrentNode();
  if (!pNode || FrContext.lOperationRunning()) return;
  // Taken first: the progress of a long read lets the window run meanwhile.
  const QIcon icon = pNode->icon(0);
  std::unique_ptr<QMimeData> pMime =
      FfnDragDataMaker ? FfnDragDataMaker(SelectedNodes()) : std::make_unique<QMimeData>();
  if (!pMime) return;
  pMime->setData(QString::fromLatin1(kDragFormat), QByteArray());
  auto* pDrag = new QDrag(this);
  pDrag->setMimeData(pMime.release());
  if (!icon.isNull()) pDrag->setPixmap(icon.pixmap(iconSize()));
  // Only a copy: a file manager told "move" would ask us to delete the objects. A
  // drop inside the tree renames and re-files the nodes itself.
  const Qt::DropAction action = Qt::CopyAction;
  if (FfnDragRunner) {
    FfnDragRunner(*pDrag, action, action);
    pDrag->deleteLater();
  } else {
    pDrag->exec(action, action);
  }
}

void TObjectTree::dragEnterEvent(QDragEnterEvent* pEvent) {
  if (pEvent->source() == this && pEvent->mimeData()->hasFormat(QString::fromLatin1(kDragFormat)))
    pEvent->acceptProposedAction();
  else
    pEvent->ignore();
}

void TObjectTree::dragMoveEvent(QDragMoveEvent* pEvent) {
  QTreeWidget::dragMoveEvent(pEvent);  // scrolling and the drop indicator
  const auto* pTarget = static_cast<TMyTreeNode*>(itemAt(pEvent->position().toPoint()));
  if (pEvent->source() == this && DropAccepted(CurrentNode(), pTarget))
    pEvent->acceptProposedAction();
  else
    pEvent->ignore();
}

void TObjectTree::dropEvent(QDropEvent* pEvent) {
  if (pEvent->source() != this) {
    pEvent->ignore();
    return;
  }
  auto* pTarget = static_cast<TMyTreeNode*>(itemAt(pEvent->position().toPoint()));
  pEvent->setDropAction(Qt::CopyAction);
  pEvent->accept();
  stopAutoScroll();
  setState(NoState);
  DropOnto(pTarget);
}
