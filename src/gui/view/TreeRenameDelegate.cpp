/*
 * Supplies the edit box for renaming a node in place. Creating the editor marks the tree as
 * editing, key presses then pass through the filter, and on commit the tree handles the new name
 * before the text is written to the node.
 */
#include "gui/view/TreeRenameDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "gui/view/ObjectTree.h"

TTreeRenameDelegate::TTreeRenameDelegate(TObjectTree* pTree) : QStyledItemDelegate(pTree), FpTree(pTree) {}

bool TTreeRenameDelegate::CharacterAllowed(QChar ch) {
  const ushort u = ch.unicode();
  return (u >= 33 && u <= 126) || u == 3 || u == 8 || u == 22 || u == 127 || u == '\r' || u == '\n' || u == 27;
}

QWidget* TTreeRenameDelegate::createEditor(QWidget* pParent, const QStyleOptionViewItem& rOption,
                                           const QModelIndex& rIndex) const {
  QWidget* pEditor = QStyledItemDelegate::createEditor(pParent, rOption, rIndex);
  if (pEditor) {
    pEditor->setObjectName(QStringLiteral("edtRename"));
    // The filter needs a non-const object, but Qt declares this method const.
    pEditor->installEventFilter(const_cast<TTreeRenameDelegate*>(this));
    FpTree->SetEditingNode(true);
  }
  return pEditor;
}

bool TTreeRenameDelegate::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(pWatched)) {
    const QString strTyped = static_cast<QKeyEvent*>(pEvent)->text();
    // Keys without text, such as the arrows, pass; a space (32) is swallowed.
    if (!strTyped.isEmpty() && !CharacterAllowed(strTyped.front())) return true;
  }
  return QStyledItemDelegate::eventFilter(pWatched, pEvent);
}

void TTreeRenameDelegate::setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& rIndex) const {
  auto* pLineEdit = qobject_cast<QLineEdit*>(pEditor);
  auto* pNode = static_cast<TMyTreeNode*>(FpTree->itemFromIndex(rIndex));
  if (!pLineEdit || !pNode) return;
  QString strText = pLineEdit->text();
  FpTree->treevwObjectsEdited(pNode, strText);
  // Written after the rename call, which may have put the previous text back into strText.
  pModel->setData(rIndex, strText, Qt::EditRole);
}
