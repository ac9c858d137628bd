/*
 * Builds a warning strip with an icon, a text and a button, and shows it only while the card has
 * damage lines to report. ShowCard has to be called again whenever the card's state changes, since
 * the strip does not watch the store.
 */
#include "gui/check/DamageBanner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "core/view/DamageText.h"
#include "gui/shell/CoreText.h"

TDamageBanner::TDamageBanner(QWidget* pParent) : QFrame(pParent) {
  setObjectName(QStringLiteral("pnlDamage"));
  setFrameShape(QFrame::StyledPanel);
  auto* pLayout = new QHBoxLayout(this);
  pLayout->setContentsMargins(6, 4, 6, 4);
  auto* pIcon = new QLabel(this);
  pIcon->setObjectName(QStringLiteral("imgDamage"));
  pIcon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
  pLayout->addWidget(pIcon);
  lblDamage = new QLabel(this);
  lblDamage->setObjectName(QStringLiteral("lblDamage"));
  lblDamage->setWordWrap(true);
  // The stretch factor gives the text the spare width, while the icon and the button keep their
  // own.
  pLayout->addWidget(lblDamage, 1);
  btnCheckCard = new QPushButton(QStringLiteral("Check card..."), this);
  btnCheckCard->setObjectName(QStringLiteral("btnCheckCard"));
  pLayout->addWidget(btnCheckCard);
  // The click is passed on as a signal, so the strip needs to know nothing about the dialog that
  // answers it.
  connect(btnCheckCard, &QPushButton::clicked, this, &TDamageBanner::CheckCardClicked);
  // Hidden from the start, until a ShowCard call finds something to show.
  setVisible(false);
}

void TDamageBanner::ShowCard(const TZelto& rZelto) {
  const std::vector<std::string> aLines = zelto::CardDamageLines(rZelto);
  QStringList aText;
  for (const std::string& str : aLines) aText.append(FromCoreText(str));
  // Each damage line gets a line of its own in the label. Without any, the text becomes empty and
  // the strip is hidden below.
  lblDamage->setText(aText.join(QLatin1Char('\n')));
  setVisible(!aLines.empty());
}
