// Files dropped from the PC's file manager anywhere on the main window: the window, the
// tree's viewport and every pane that takes drops of its own hand them to DropFiles.

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QWidget>

#include "gui/add/DroppedFiles.h"
#include "gui/commands/ObjectCommands.h"
#include "gui/view/ObjectTree.h"

namespace {

class TFileDropFilter final : public QObject {
 public:
  TFileDropFilter(TObjectCommands& rCommands, const QAbstractScrollArea* pTree, QObject* pParent)
      : QObject(pParent), FrCommands(rCommands), FpTree(pTree) {}

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    QDropEvent* pDrop = DragOrDrop(pEvent);
    if (!pDrop) return QObject::eventFilter(pWatched, pEvent);
    // Objects dragged out of our own tree are already on the card: never added again.
    // The tree's moves between name groups are its business.
    if (pDrop->source() == FpTree) {
      if (pWatched == FpTree->viewport()) return QObject::eventFilter(pWatched, pEvent);
      pDrop->ignore();
      return true;
    }
    TObjectCommands* pCommands = &FrCommands;
    return TakeFileDrop(
               *pDrop, pCommands, [pCommands] { return pCommands->lDropAllowed(); },
               [pCommands](const QStringList& aPaths) { pCommands->DropFiles(aPaths); }) ||
           QObject::eventFilter(pWatched, pEvent);
  }

 private:
  TObjectCommands& FrCommands;
  const QAbstractScrollArea* FpTree;
};

}  // namespace

bool TObjectCommands::lDropAllowed() const { return !FlAdding && !FrHost.Context().lOperationRunning(); }

void TObjectCommands::InstallFileDrops() {
  QWidget& rWindow = FrHost.DialogParent();
  auto* pFilter = new TFileDropFilter(*this, &FrHost.ObjectTree(), this);
  rWindow.setAcceptDrops(true);
  rWindow.installEventFilter(pFilter);
  // Panes that take drops themselves (the tree's viewport, text boxes) would keep the
  // drop from reaching the window.
  for (QWidget* pChild : rWindow.findChildren<QWidget*>())
    if (pChild->acceptDrops()) pChild->installEventFilter(pFilter);
  FrHost.ObjectTree().viewport()->installEventFilter(pFilter);
}
