#pragma once
// TMyTreeNode: every node of the object tree. It carries the kind code of the kind
// group it lies in and, for an object node, the catalogue entry it shows (owned by
// the card store, so the tree is rebuilt before entries are freed).

#include <QTreeWidgetItem>
#include <cstdint>

#include "core/card/ZeltoRecords.h"

// The system's text comparison over node texts (8-bit characters): only a..z fold.
int CompareNodeText(const QString& a, const QString& b);

class TMyTreeNode final : public QTreeWidgetItem {
 public:
  static constexpr int kNodeType = QTreeWidgetItem::UserType + 1;

  TMyTreeNode(const QString& strText, std::int32_t intKind, PRZelto_CatalogueEntry pEntry = nullptr)
      : QTreeWidgetItem(QStringList{strText}, kNodeType), FZeltoObjectType(intKind), FpData(pEntry) {
    setFlags(flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  }

  std::int32_t ZeltoObjectType() const { return FZeltoObjectType; }
  void SetZeltoObjectType(std::int32_t intKind) { FZeltoObjectType = intKind; }
  PRZelto_CatalogueEntry Data() const { return FpData; }
  void SetData(PRZelto_CatalogueEntry pEntry) { FpData = pEntry; }

  TMyTreeNode* ParentNode() const { return static_cast<TMyTreeNode*>(parent()); }
  TMyTreeNode* ChildNode(int intIndex) const { return static_cast<TMyTreeNode*>(child(intIndex)); }
  QString Text() const { return text(0); }

  // Sorting by the system's text comparison.
  bool operator<(const QTreeWidgetItem& rOther) const override { return CompareNodeText(text(0), rOther.text(0)) < 0; }

 private:
  std::int32_t FZeltoObjectType;
  PRZelto_CatalogueEntry FpData;
};
