#pragma once
// The in-place editor of the object tree: it drops every typed character that
// cannot stand in an object name and hands the result to the tree's rename.

#include <QStyledItemDelegate>

class TObjectTree;

class TTreeRenameDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TTreeRenameDelegate(TObjectTree* pTree);

  QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& rOption,
                        const QModelIndex& rIndex) const override;
  void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& rIndex) const override;

  // Whether a typed character reaches the edit box: the codes 33 to 126 and the
  // control characters copy (3), backspace (8), paste (22) and 127; Enter and
  // Escape end the edit as always.
  static bool CharacterAllowed(QChar ch);

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  TObjectTree* FpTree;
};
