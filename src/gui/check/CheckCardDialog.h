#pragma once
// frmCheckCard: the card check's findings (severity and message) and a summary,
// with "Repair" for what can be mended without touching any object's data and
// "Recover objects..." for a card whose catalogue is lost. Each runs with frmWait;
// after the card's catalogue was written, the window loads the card afresh and the
// report is made again.

#include <QDialog>

#include "core/check/CardCheck.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TFileDialogs;
class TObjectCommandHost;

class TCheckCardDialog final : public QDialog {
  Q_OBJECT

 public:
  TCheckCardDialog(TObjectCommandHost& rHost, TFileDialogs& rDialogs, QWidget* pParent = nullptr);

  // Checks the loaded card and shows the findings; Repair is offered when the
  // repair would change something.
  void ShowReport();
  void btnRepairClick();
  void btnRecoverClick();

  const TRCheckReport& rReport() const { return FrReport; }

  QTreeWidget* lstFindings;
  QLabel* lblSummary;
  QPushButton* btnRepair;
  QPushButton* btnRecover;
  QPushButton* btnClose;

 private:
  TObjectCommandHost& FrHost;
  TFileDialogs& FrDialogs;
  TRCheckReport FrReport;
};
