#pragma once
// The add dialog's grid as a model over the add list: one row per pending object
// ("Nr", "Type" icon, "Name", "Size on Zelto"), or a single hint row while the list is
// empty. Rows are produced on demand, so a restore of 65,535 objects opens at once.

#include <QAbstractTableModel>
#include <string>

#include "core/add/RawCatalogueEntry.h"

class TObjectIconList;

class TAddListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn { colNr, colType, colName, colSize, kColumnCount };

  TAddListModel(const TAddList& aAddList, const TObjectIconList* pIcons, QObject* pParent = nullptr);

  int rowCount(const QModelIndex& rParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& rParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& rIndex, int intRole) const override;
  QVariant headerData(int intSection, Qt::Orientation orientation, int intRole) const override;

  void SetNumberFormat(bool lShowNumbersInHex, const std::string& strThousandsSeparator);
  // The list changed as a whole (rows added, or emptied).
  void RefreshGrid();
  void RefreshGridRow(int intRow);
  // Takes entry intRow out of the list that the model shows.
  void RemoveEntry(TAddList& aAddList, int intRow);

 private:
  const TAddList& FaAddList;
  const TObjectIconList* FpIcons;
  bool FlShowNumbersInHex = false;
  std::string FstrThousandsSeparator;
};
