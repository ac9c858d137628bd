/*
 * Presents a list of pending entries as a table with a number, an icon, a name and a size. The
 * list belongs to the caller and is held by reference, and cells are computed from it on request,
 * so a change to the list must be followed by a refresh call or made through RemoveEntry. An empty
 * list still counts as one row, so the row count and the list size differ in that one case, and
 * several methods depend on the distinction.
 */
#include "gui/add/AddListModel.h"

#include <QIcon>
#include <cstdio>

#include "core/view/CardInfoText.h"
#include "gui/card/ObjectIcons.h"
#include "gui/shell/CoreText.h"

TAddListModel::TAddListModel(const TAddList& aAddList, const TObjectIconList* pIcons, QObject* pParent)
    : QAbstractTableModel(pParent), FaAddList(aAddList), FpIcons(pIcons) {}

int TAddListModel::rowCount(const QModelIndex& rParent) const {
  if (rParent.isValid()) return 0;
  // The empty list shows one hint row.
  return FaAddList.empty() ? 1 : static_cast<int>(FaAddList.size());
}

int TAddListModel::columnCount(const QModelIndex& rParent) const { return rParent.isValid() ? 0 : kColumnCount; }

QVariant TAddListModel::data(const QModelIndex& rIndex, int intRole) const {
  if (!rIndex.isValid()) return {};
  // This comes before any access to the list, because row 0 of an empty list is a valid index that
  // has no entry behind it.
  if (FaAddList.empty()) {
    if (intRole == Qt::DisplayRole && rIndex.column() == colName)
      return QStringLiteral("-rightclick or drop files on this form-");
    return {};
  }
  const auto intRow = static_cast<std::size_t>(rIndex.row());
  // An index that outlived a shrinking list gets an empty value instead of a read past the end.
  if (intRow >= FaAddList.size()) return {};
  const TRZelto_RawCatalogueEntry& rEntry = FaAddList[intRow];
  switch (intRole) {
    case Qt::DisplayRole:
      switch (rIndex.column()) {
        case colNr:
          return QString::number(rIndex.row() + 1);
        case colName:
          return FromLatin1(std::string(zelto::EntryNameView(rEntry.rZeltoCatEntry)));
        case colSize: {
          const std::uint32_t intSize = rEntry.rZeltoCatEntry.intSizeInBytes;
          if (FlShowNumbersInHex) {
            char szText[12];
            // Eight digits and the terminator take 9 of the 12 bytes. A size of 4096 shows as
            // 00001000.
            std::snprintf(szText, sizeof szText, "%8.8X", static_cast<unsigned>(intSize));
            return QString::fromLatin1(szText);
          }
          return FromCoreText(zelto::FormatGroupedNumber(intSize, FstrThousandsSeparator)).trimmed();
        }
        // The type column ends up here: it has no text, only the icon from the decoration role.
        default:
          return {};
      }
    case Qt::DecorationRole:
      if (rIndex.column() == colType && FpIcons && FpIcons->Count() > 0)
        return FpIcons->Icon(FpIcons->GetCatEntryIconIndex(rEntry.rZeltoCatEntry));
      return {};
    case Qt::TextAlignmentRole:
      if (rIndex.column() == colSize || rIndex.column() == colNr)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      return {};
    default:
      return {};
  }
}

QVariant TAddListModel::headerData(int intSection, Qt::Orientation orientation, int intRole) const {
  if (orientation != Qt::Horizontal || intRole != Qt::DisplayRole) return {};
  switch (intSection) {
    case colNr:
      return QStringLiteral("Nr");
    case colType:
      return QStringLiteral("Type");
    case colName:
      return QStringLiteral("Name");
    case colSize:
      return QStringLiteral("Size on Zelto");
    default:
      return {};
  }
}

// This only stores the format and emits nothing, so sizes already on screen keep their old form
// until the views ask for them again, for instance after RefreshGrid.
void TAddListModel::SetNumberFormat(bool lShowNumbersInHex, const std::string& strThousandsSeparator) {
  FlShowNumbersInHex = lShowNumbersInHex;
  FstrThousandsSeparator = strThousandsSeparator;
}

// A reset suits the step between empty and filled, which inserted rows would not describe: going
// from 0 to 3 entries raises the row count from 1 to 3, not by 3.
void TAddListModel::RefreshGrid() {
  beginResetModel();
  endResetModel();
}

void TAddListModel::RefreshGridRow(int intRow) {
  // rowCount() is at least 1, so row 0 is accepted for an empty list as well and refreshes the
  // hint row.
  if (intRow < 0 || intRow >= rowCount()) return;
  emit dataChanged(index(intRow, 0), index(intRow, kColumnCount - 1));
}

// aAddList must be the very list given to the constructor: the model holds that one as const, so
// the writable reference comes from the caller, while rowCount() goes on reading the member.
void TAddListModel::RemoveEntry(TAddList& aAddList, int intRow) {
  if (intRow < 0 || static_cast<std::size_t>(intRow) >= aAddList.size()) return;
  // With one entry the row count is 1 before and after. Announcing a removed row would leave the
  // views at 0 rows while the model reports 1.
  if (aAddList.size() == 1) {
    // The last entry goes: the grid turns into the hint row.
    beginResetModel();
    aAddList.erase(aAddList.begin() + intRow);
    endResetModel();
    return;
  }
  // Qt wants the removal announced before the data changes and ended after it, so the erase has to
  // stay between the two calls.
  beginRemoveRows(QModelIndex(), intRow, intRow);
  aAddList.erase(aAddList.begin() + intRow);
  endRemoveRows();
  // The numbers of the rows behind it move up.
  emit dataChanged(index(intRow, colNr), index(rowCount() - 1, colNr));
}
