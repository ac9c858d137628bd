#pragma once
// frmRecover: the objects that recovery found by their header blocks, and those
// left out, with the ways to use them: write the recovered catalogue to the card
// (after the card's first bytes are saved to a file), write a new card image, or
// let go of the objects the catalogue does not list. Every row has a tick; an
// unticked object is left out of what is written.

#include <QDialog>

#include "core/check/CardRecover.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TFileDialogs;
class TObjectCommandHost;

class TRecoverDialog final : public QDialog {
  Q_OBJECT

 public:
  TRecoverDialog(TObjectCommandHost& rHost, TFileDialogs& rDialogs, QWidget* pParent = nullptr);

  // Scans the card with frmWait up and lists what it found. False when the scan
  // did not run or the card could not be read (reported).
  bool Scan();
  void btnWriteToCardClick();
  void btnWriteImageClick();
  void btnForgetClick();

  QTreeWidget* lstRecovered;
  QTreeWidget* lstLeftOut;
  QLabel* lblFound;
  QPushButton* btnWriteToCard;
  QPushButton* btnWriteImage;
  QPushButton* btnForget;
  QPushButton* btnClose;

 signals:
  // The recovered catalogue went to the card, which the window has loaded anew.
  void CardWritten();

 private:
  TObjectCommandHost& FrHost;
  TFileDialogs& FrDialogs;
  // What was found, less the rows the user unticked.
  TRRecovered Ticked();

  TRRecovered FrRecovered;
};
