// Files dropped from the PC's file manager anywhere on the main window: the window, the
// tree's viewport and every pane that takes drops of its own hand them to DropFiles.

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QTimer>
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
    const QEvent::Type type = pEvent->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
      return QObject::eventFilter(pWatched, pEvent);
    auto* pDrop = static_cast<QDropEvent*>(pEvent);
    // Objects dragged out of our own tree are already on the card: never added again.
    // The tree's moves between name groups are its business.
    if (pDrop->source() == FpTree) {
      if (pWatched == FpTree->viewport()) return QObject::eventFilter(pWatched, pEvent);
      pDrop->ignore();
      return true;
    }
    const QStringList aPaths = DroppedLocalFiles(pDrop->mimeData());
    if (aPaths.isEmpty()) return QObject::eventFilter(pWatched, pEvent);
    if (!FrCommands.lDropAllowed()) {
      pDrop->ignore();
      return true;
    }
    // Always a copy: a move would tell the file manager to delete its files.
    pDrop->setDropAction(Qt::CopyAction);
    pDrop->accept();
    // The file manager waits for the drop to end; the dialog opens after it.
    if (type == QEvent::Drop)
      QTimer::singleShot(0, &FrCommands, [pCommands = &FrCommands, aPaths] {
        if (pCommands->lDropAllowed()) pCommands->DropFiles(aPaths);
      });
    return true;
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
