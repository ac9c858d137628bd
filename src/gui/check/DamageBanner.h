#pragma once
// pnlDamage: the strip above the tree that says what is wrong with a card that
// loaded damaged (or could not be read), with a button that opens the card check.
// Hidden on a sound card.

#include <QFrame>

class QLabel;
class QPushButton;
class TZelto;

class TDamageBanner final : public QFrame {
  Q_OBJECT

 public:
  explicit TDamageBanner(QWidget* pParent = nullptr);

  // Shows the store's damage lines, or hides the strip when there are none.
  void ShowCard(const TZelto& rZelto);

  QLabel* lblDamage;
  QPushButton* btnCheckCard;

 signals:
  void CheckCardClicked();
};
