#pragma once
// What the object and card commands may use of the window that runs them: the
// services (messages, progress, settings, the card store), the tree's nodes, the
// menus their items join, and the refresh after a change. The main window
// implements it; tests may hand the commands a small host of their own. Nothing
// else of the window is reachable from a command.

#include <QAction>
#include <QObject>
#include <functional>

#include "gui/shell/ExplorerContext.h"

class QWidget;
class TObjectTree;

// The actions that the window creates and enables from the card's state, and whose
// commands join from outside.
enum class TCardAction { AddObjects, DeleteObjects, RemoveDeletedObjects, FormatMMC, BackupZelto, RestoreZelto };

class TObjectCommandHost {
 public:
  virtual ~TObjectCommandHost() = default;

  // The settings, the card store, messages and progress.
  virtual TExplorerContext& Context() = 0;
  // The owner of the commands' actions and the parent of their dialogs.
  virtual QWidget& DialogParent() = 0;
  // The objects on the card as nodes, with the selection and the focused node.
  virtual TObjectTree& ObjectTree() = 0;

  // After a change: the tree built anew from the catalogue.
  virtual void RebuildTree() = 0;
  // After the card's catalogue was rewritten from outside the store's edits: the
  // card loaded afresh, the tree rebuilt and the card state shown.
  virtual void ReloadCard() = 0;
  // The usage bar, the cache indicator and the actions that depend on the card.
  virtual void ShowCardState() = 0;
  // The details pane for this entry (none: an empty pane); its contents are loaded
  // when the settings ask for it.
  virtual void ShowObject(const TRZelto_CatalogueEntry* pEntry) = 0;
  // What the window shows when a node gets the focus, for the focused node: the
  // details pane and the card state (an empty pane when no node has the focus).
  virtual void ShowCurrentNode() = 0;

  virtual QAction& CardAction(TCardAction action) = 0;
  // The item joins the object menu ahead of the window's own items (Refresh Tree);
  // none adds a separator.
  virtual void AddToObjectMenu(QAction* pAction) = 0;
  virtual void AddToToolsMenu(QAction* pAction) = 0;
  // Runs just before the object menu shows (errors end in a box).
  virtual void OnObjectMenuShow(std::function<void()> fnHandler) = 0;

  // Runs a command the user chose, unless an operation runs; an error that escapes
  // it is shown in an error box.
  virtual void RunCommand(const std::function<void()>& fnHandler) = 0;

  // The action runs fnHandler as a command when chosen.
  void RunOnTrigger(QAction* pAction, std::function<void()> fnHandler) {
    QObject::connect(pAction, &QAction::triggered, pAction,
                     [this, fnHandler = std::move(fnHandler)] { RunCommand(fnHandler); });
  }
};
