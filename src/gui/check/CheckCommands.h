#pragma once
// Tools, "Check card...": opens the card check on the loaded card, from the menu or
// from the damage strip above the tree.

#include <QObject>
#include <memory>

#include "gui/commands/FileDialogs.h"
#include "gui/commands/ObjectCommandHost.h"

class QAction;

class TCheckCommands final : public QObject {
  Q_OBJECT

 public:
  explicit TCheckCommands(TObjectCommandHost& rHost);
  ~TCheckCommands() override;

  // Replaces the file dialogs (tests answer them without a window); none restores
  // the platform's dialogs.
  void SetFileDialogs(TFileDialogs* pDialogs) { FpDialogs = pDialogs; }

  // Opens frmCheckCard, window-modal, and returns at once.
  void actnCheckCardExecute();

  QAction* actnCheckCard;

 private:
  TFileDialogs& FileDialogs() { return FpDialogs ? *FpDialogs : *FpQtDialogs; }

  TObjectCommandHost& FrHost;
  std::unique_ptr<TQtFileDialogs> FpQtDialogs;
  TFileDialogs* FpDialogs = nullptr;
};
