/*
 * Sets up a table that can only be dragged from, and leaves the content of a drag to the maker
 * function handed in.
 */
#include "gui/view/FileTable.h"

#include <QHeaderView>

TFileTable::TFileTable(int intRows, int intColumns, QWidget* pParent) : QTableWidget(intRows, intColumns, pParent) {
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
}

QStringList TFileTable::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* TFileTable::mimeData(const QList<QTableWidgetItem*>& aItems) const {
  // The items only tell whether there is anything to drag; the maker finds the files itself.
  // Ownership of its data passes to Qt.
  if (aItems.isEmpty() || !FfnDragDataMaker) return nullptr;
  return FfnDragDataMaker().release();
}

void TFileTable::startDrag(Qt::DropActions) {
  // A move would have the view take the dragged rows out of the table.
  QTableWidget::startDrag(Qt::CopyAction);
}

void CompactRows(QTableView& rTable) {
  rTable.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  rTable.verticalHeader()->setMinimumSectionSize(1);
  // A font 15 pixels high gives rows of 20.
  rTable.verticalHeader()->setDefaultSectionSize(rTable.fontMetrics().height() + rTable.fontMetrics().height() / 3);
}
