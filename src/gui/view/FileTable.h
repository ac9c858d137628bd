#pragma once
// The table of the files inside a disc or tape in the details pane. Files dragged out
// of it are offered as the file URLs its drag maker writes; a drag is always a copy,
// so no file manager ever takes a row away.

#include <QMimeData>
#include <QTableView>
#include <QTableWidget>
#include <functional>
#include <memory>

class TFileTable final : public QTableWidget {
  Q_OBJECT

 public:
  // The drag's data, or null for no drag (after a message, or while the card is busy).
  using TDragDataMaker = std::function<std::unique_ptr<QMimeData>()>;

  TFileTable(int intRows, int intColumns, QWidget* pParent);
  void SetDragDataMaker(TDragDataMaker fnMaker) { FfnDragDataMaker = std::move(fnMaker); }

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTableWidgetItem*>& aItems) const override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  TDragDataMaker FfnDragDataMaker;
};

// Rows a line of the table's font high (with a little room), as lists of files are
// read line by line; the style's own rows are twice that.
void CompactRows(QTableView& rTable);
