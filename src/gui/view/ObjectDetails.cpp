/*
 * Shows what the tree's current node stands for: labels, a row of tabs, a text and, for discs and
 * tapes, a table of files. UpdateObjectDetails is the centre: it clears tabs and table, lets the
 * Show method for the entry's type add its tabs and return the lines, puts damage lines on top and
 * sets the text. Until the user clicks the text or a load is asked for, an entry shows only a
 * prompt in place of its content. FintDetailsTab keeps the chosen tab, counted from one, from one
 * object to the next. Tab signals are blocked during a rebuild, since their handler starts a
 * rebuild itself.
 */
#include "gui/view/ObjectDetails.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/card/ObjectKindTable.h"
#include "core/card/ZeltoObjects.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/TapeFiles.h"
#include "core/formats/UEF.h"
#include "core/view/CardInfoText.h"
#include "core/view/CatalogueText.h"
#include "core/view/DamageText.h"
#include "core/view/HexViewText.h"
#include "core/common/HexText.h"
#include "core/formats/InfFile.h"
#include "gui/shell/CoreText.h"
#include "gui/shell/ExplorerContext.h"
#include "gui/view/FileTable.h"
#include "gui/view/ObjectInfoText.h"
#include "gui/view/ObjectTree.h"

namespace {

QStringList Latin1Lines(const std::vector<std::string>& aLines) {
  QStringList aResult;
  aResult.reserve(static_cast<qsizetype>(aLines.size()));
  for (const std::string& strLine : aLines) aResult.append(FromLatin1(strLine));
  return aResult;
}

QLabel* NumberBox(QWidget* pParent, const char* strName) {
  auto* pLabel = new QLabel(pParent);
  pLabel->setObjectName(QString::fromLatin1(strName));
  pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const QFontMetrics metrics(pLabel->font());
  // The sample has ten digits and three separators, the same as the largest 32-bit number,
  // 4,294,967,295, so the box need not widen from one object to the next.
  pLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("0,000,000,000 ")) + 8);
  return pLabel;
}

// Whether every glyph of the font is as wide as every other: a narrow and a wide letter
// tell. Fonts whose glyphs are all equal are not always flagged fixed-pitch.
bool HasEqualAdvances(const QFont& font) {
  // Fractional metrics, because whole pixels could round two different widths to the same value.
  const QFontMetricsF metrics(font);
  return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W')) &&
         metrics.horizontalAdvance(QLatin1Char('.')) == metrics.horizontalAdvance(QLatin1Char('M'));
}

// The desktop's fixed font, else Courier New, else any family whose glyphs are equally wide.
QFont FixedPitchFont() {
  const QFont desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (HasEqualAdvances(desktop)) return desktop;
  QFont courier(QStringLiteral("Courier New"));
  // When the family is not installed, the hint steers Qt to a typewriter-like substitute; the
  // widths are measured either way.
  courier.setStyleHint(QFont::TypeWriter);
  if (HasEqualAdvances(courier)) return courier;
  const QStringList aFamilies = QFontDatabase::families();
  for (const QString& strFamily : aFamilies) {
    QFont font(strFamily);
    // A family found by search takes over the desktop font's size.
    font.setPointSizeF(desktop.pointSizeF());
    if (HasEqualAdvances(font)) return font;
  }
  // With no equally wide font at all the columns may not line up, but the text can still be read.
  return desktop;
}

}  // namespace

TObjectDetails::TObjectDetails(TExplorerContext& rContext, TObjectTree& rTree, QWidget* pParent)
    : QGroupBox(QStringLiteral("Object - info"), pParent), FrContext(rContext), FrTree(rTree) {
  setObjectName(QStringLiteral("grpbxObjectInfo"));
  setMinimumWidth(396);

  lblObjectType = new QLabel(this);
  lblObjectType->setObjectName(QStringLiteral("lblObjectType"));
  lblObjectType->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblObjectMMCPosition = NumberBox(this, "lblObjectMMCPosition");
  lblObjectSize = NumberBox(this, "lblObjectSize");
  lblObjectFullname = new QLabel(this);
  lblObjectFullname->setObjectName(QStringLiteral("lblObjectFullname"));
  lblObjectFullname->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* pLabels = new QGridLayout;
  pLabels->setHorizontalSpacing(8);
  pLabels->setVerticalSpacing(4);
  pLabels->addWidget(new QLabel(QStringLiteral("Type:"), this), 0, 0);
  pLabels->addWidget(lblObjectType, 0, 1, 1, 4);
  pLabels->addWidget(new QLabel(QStringLiteral("MMC Pos:"), this), 1, 0);
  pLabels->addWidget(lblObjectMMCPosition, 1, 1);
  pLabels->addWidget(new QLabel(QStringLiteral("Size:"), this), 1, 2, Qt::AlignRight);
  pLabels->addWidget(lblObjectSize, 1, 3);
  pLabels->addWidget(new QLabel(QStringLiteral("Name:"), this), 2, 0);
  pLabels->addWidget(lblObjectFullname, 2, 1, 1, 4);
  pLabels->setColumnStretch(4, 1);

  tbctrlObjectDetails = new QTabBar(this);
  tbctrlObjectDetails->setObjectName(QStringLiteral("tbctrlObjectDetails"));
  tbctrlObjectDetails->setDrawBase(false);
  tbctrlObjectDetails->setExpanding(false);
  tbctrlObjectDetails->setUsesScrollButtons(true);
  // The row of tabs keeps its height while it has no tabs, so the text does not jump.
  tbctrlObjectDetails->addTab(QStringLiteral("[Hexview]"));
  tbctrlObjectDetails->setFixedHeight(tbctrlObjectDetails->sizeHint().height());
  tbctrlObjectDetails->removeTab(0);
  // Connected after the measuring tab is gone, so that adding and removing it does not reach the
  // handler.
  connect(tbctrlObjectDetails, &QTabBar::currentChanged, this, &TObjectDetails::tbctrlObjectDetailsChange);

  memoObjectDetails = new QPlainTextEdit(this);
  memoObjectDetails->setObjectName(QStringLiteral("memoObjectDetails"));
  memoObjectDetails->setReadOnly(true);
  memoObjectDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoObjectDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoObjectDetails->setFont(FixedPitchFont());
  // Mouse events over the text go to the viewport, not to the text widget itself, so the filter
  // has to sit there.
  memoObjectDetails->viewport()->installEventFilter(this);

  strnggrdObjectFiles = new TFileTable(0, 6, this);
  strnggrdObjectFiles->setObjectName(QStringLiteral("strnggrdObjectFiles"));
  strnggrdObjectFiles->setHorizontalHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("L"), QStringLiteral("Load"), QStringLiteral("Exec"),
       QStringLiteral("Length"), QStringLiteral("Sector")});
  strnggrdObjectFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Only the edit key starts editing, so a double click does not; which cells accept it is decided
  // cell by cell in ShowFiles.
  strnggrdObjectFiles->setEditTriggers(QAbstractItemView::EditKeyPressed);
  strnggrdObjectFiles->verticalHeader()->hide();
  strnggrdObjectFiles->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  strnggrdObjectFiles->setFont(FixedPitchFont());
  // Has to follow setFont, because the row height is computed from the table's font at this
  // moment.
  CompactRows(*strnggrdObjectFiles);
  // By name until the user sorts otherwise; the header's own first order is descending.
  strnggrdObjectFiles->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  strnggrdObjectFiles->hide();

  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(8, 8, 8, 8);
  pLayout->setSpacing(6);
  pLayout->addLayout(pLabels);
  auto* pTabs = new QVBoxLayout;
  pTabs->setSpacing(0);
  pTabs->addWidget(tbctrlObjectDetails);
  // With both visible the table gets two parts of the height and the text one; while the table is
  // hidden the text takes it all.
  pTabs->addWidget(strnggrdObjectFiles, 2);
  pTabs->addWidget(memoObjectDetails, 1);
  pLayout->addLayout(pTabs, 1);
  SetClickToLoad(true);
}

// Gives the pane width at which a hex row of that many bytes fits without scrolling sideways,
// found by counting the characters of a row and adding what surrounds the text.
int TObjectDetails::WidthForHexRows(int intBytesPerRow) const {
  // Offset, two spaces, "xx " a byte and a space after each full group of eight,
  // then a space and a character a byte with the same group spaces.
  const int intGroups = (intBytesPerRow - 1) / 8;
  // For 16 bytes this is 4 + 2 + 48 + 1 + 1 + 16 + 1 = 73 characters; for 8 bytes it is 39.
  const int intChars = 4 + 2 + 3 * intBytesPerRow + intGroups + 1 + intBytesPerRow + intGroups;
  const QFontMetrics metrics(memoObjectDetails->font());
  // In a fixed-pitch font a run of zeros is as wide as any other text of that length.
  const int intText = metrics.horizontalAdvance(QString(intChars, QLatin1Char('0')));
  // The 16 stands in for the constructor's margins of 8 on both sides when there is no layout.
  const int intMargins = layout() ? layout()->contentsMargins().left() + layout()->contentsMargins().right() : 16;
  // The text view's frame, document margin and scroll bar, and the group box's frame.
  const int intChrome = 2 * memoObjectDetails->frameWidth() +
                        2 * static_cast<int>(std::ceil(memoObjectDetails->document()->documentMargin())) +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, memoObjectDetails) +
                        2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
  return intText + intMargins + intChrome;
}

// Returned as UTF-8, since some locales group digits with a character outside ASCII; the number
// texts are therefore converted with FromCoreText, not as Latin-1.
std::string TObjectDetails::ThousandsSeparator() const { return QLocale().groupSeparator().toStdString(); }

void TObjectDetails::UpdateObjectInfo(const TRZelto_CatalogueEntry* pCatEntry) {
  // Null stands for a node without a catalogue entry, such as the root; the labels are emptied so
  // that they don't describe the previous object.
  if (!pCatEntry) {
    for (QLabel* pLabel : {lblObjectType, lblObjectMMCPosition, lblObjectSize, lblObjectFullname}) pLabel->clear();
    return;
  }
  const bool lHex = FrContext.objSettings.lShowNumbersInHex();
  lblObjectType->setText(FromLatin1(zelto::ObjectKindText(*pCatEntry)));
  lblObjectFullname->setText(FromLatin1(zelto::EntryName(*pCatEntry)));
  lblObjectMMCPosition->setText(FromCoreText(ObjectNumberText(pCatEntry->intMMCAddress, lHex, ThousandsSeparator())));
  lblObjectSize->setText(FromCoreText(ObjectNumberText(pCatEntry->intSizeInBytes, lHex, ThousandsSeparator())));
}

int TObjectDetails::AddTab(const QString& strCaption) { return tbctrlObjectDetails->addTab(strCaption); }

// The cursor shape follows the flag: a hand while a click loads the content, a text cursor once
// the text is there to be selected.
void TObjectDetails::SetClickToLoad(bool lActive) {
  FlClickActive = lActive;
  memoObjectDetails->viewport()->setCursor(lActive ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

// Covers three cases: an entry to load now, an entry that only gets the prompt, and no entry,
// where the root node shows the card's own information and other nodes stay empty.
void TObjectDetails::UpdateObjectDetails(const TRZelto_CatalogueEntry* pCatEntry, bool lLoadNow) {
  // Removing and adding tabs changes the current one; unblocked, tbctrlObjectDetailsChange would
  // overwrite the remembered tab and start another rebuild inside this one.
  const QSignalBlocker blockTabs(tbctrlObjectDetails);
  while (tbctrlObjectDetails->count() > 0) tbctrlObjectDetails->removeTab(0);
  // Comes before the views are built, because the disc and tape views fill and show the table
  // again.
  HideFiles();
  QStringList aLines;
  if (pCatEntry && lLoadNow) {
    // A type or image subtype not listed here leaves the text empty and the row without tabs.
    switch (pCatEntry->intObjectMaintype) {
      case zelto::kTypeDeleted:
      case zelto::kTypeFilingSystem:
      case zelto::kTypeTool:
        aLines = ShowHexOnlyDetails(*pCatEntry);
        break;
      case zelto::kTypeImage:
        if (pCatEntry->intObjectSubtype == zelto::kImageDFS)
          aLines = ShowDFSDiscDetails(*pCatEntry);
        else if (pCatEntry->intObjectSubtype == zelto::kImageADFS)
          aLines = ShowADFSDiscDetails(*pCatEntry);
        else if (pCatEntry->intObjectSubtype == zelto::kImageTape)
          aLines = ShowTapeDetails(*pCatEntry);
        break;
      default:
        break;
    }
    // From here on a click in the text only places the cursor and does not read the card again.
    SetClickToLoad(false);
  } else if (pCatEntry) {
    aLines.append(QString::fromLatin1(kClickToLoad));
    SetClickToLoad(true);
  }
  // The current node is tested for null first, or an empty tree, with neither a current node nor a
  // root, would count as the root being selected.
  const bool lRoot = !pCatEntry && FrTree.CurrentNode() && FrTree.CurrentNode() == FrTree.RootNode();
  if (lRoot) aLines = ShowCardInfo();
  // What is wrong with a damaged entry, or card, comes first, whatever the view below shows.
  const std::vector<std::string> aDamage = pCatEntry ? zelto::EntryDamageLines(FrContext.Zelto(), *pCatEntry)
                                           : lRoot   ? zelto::CardDamageLines(FrContext.Zelto())
                                                     : std::vector<std::string>();
  if (!aDamage.empty()) {
    QStringList aTop;
    for (const std::string& strLine : aDamage) aTop.append(FromCoreText(strLine));
    // An empty line separates the damage from the view below it.
    aTop.append(QString());
    aLines = aTop + aLines;
  }
  // Assembled first and shown at once.
  memoObjectDetails->setPlainText(aLines.join(QLatin1Char('\n')));
}

// Expects the caller to have added all tabs, with the hex view last; the tabs before it are
// numbered from 0 for fnCatalogue.
void TObjectDetails::ChooseAmongTabs(QStringList& aLines, const std::function<QStringList(int)>& fnCatalogue,
                                     const TRZelto_CatalogueEntry& rEntry) {
  const int intTabs = tbctrlObjectDetails->count();
  // Zero means that no tab has been chosen yet, so the first one is taken.
  if (FintDetailsTab == 0) FintDetailsTab = 1;
  // A choice beyond the last tab becomes the last, the hex view. Tab 3 of a two-sided disc turns
  // into tab 2 on a tape, and the lowered number is what the next object starts from.
  if (FintDetailsTab > intTabs) FintDetailsTab = static_cast<std::uint8_t>(intTabs);
  aLines = FintDetailsTab == intTabs ? ShowHexView(rEntry) : fnCatalogue(FintDetailsTab - 1);
  // Raises no signal as long as the caller holds the blocker set in UpdateObjectDetails.
  tbctrlObjectDetails->setCurrentIndex(FintDetailsTab - 1);
}

QStringList TObjectDetails::ShowHexView(const TRZelto_CatalogueEntry& rEntry) {
  const TZeltoExplorerSettings& rSettings = FrContext.objSettings;
  // A damaged entry shows only what the card holds of it.
  const std::uint32_t intCount = std::min(zelto::HexViewByteCount(rEntry.intSizeInBytes, rSettings.intHexBytesTotal()),
                                          FrContext.Zelto().intReadableBytes(rEntry));
  std::vector<std::uint8_t> aBytes(intCount);
  // Nothing to read counts as a successful read, so an empty entry is not reported as a failure.
  const bool lRead = intCount == 0 || FrContext.Zelto().ReadMMC(aBytes.data(), rEntry.intMMCAddress, intCount);
  return Latin1Lines(zelto::ShowHexView(aBytes, lRead, rEntry.intSizeInBytes, rSettings.intHexBytesTotal(),
                                        rSettings.intHexBytesperrow()));
}

// Leaves FintDetailsTab alone, so a side chosen on a disc is still chosen after looking at an
// object with only a hex view.
QStringList TObjectDetails::ShowHexOnlyDetails(const TRZelto_CatalogueEntry& rEntry) {
  AddTab(QStringLiteral("[Hexview]"));
  return ShowHexView(rEntry);
}

QStringList TObjectDetails::ShowADFSDiscDetails(const TRZelto_CatalogueEntry& rEntry) {
  tbctrlObjectDetails->setCurrentIndex(AddTab(QStringLiteral("[Hexview]")));
  return ShowHexView(rEntry);
}

QStringList TObjectDetails::ShowDFSDiscDetails(const TRZelto_CatalogueEntry& rEntry) {
  TAcornDFSDiscObject objDisc;
  // Each side's first 1024 bytes, never past the object's end or what the card holds
  // of it (a short image reads as zero-padded); after a failed read no side is listed.
  std::vector<std::uint8_t> aObject;
  if (zelto::ReadObjectWhole(FrContext.Zelto(), rEntry, TAcornDFSDiscObject::kObjectSidesBytes, aObject,
                             FrContext.Messages()))
    objDisc.AddObjectSides(aObject, rEntry.intSizeInBytes);
  const std::vector<TDFSDiscSide>& aSides = objDisc.aDiscSides();
  // One tab per side in order, so a tab's index is also the index into aSides; the hex view must
  // come after them.
  for (std::size_t i = 0; i < aSides.size(); ++i) AddTab(FromLatin1(zelto::DFSSideCaption(i, aSides[i])));
  AddTab(QStringLiteral("[Hexview]"));
  QStringList aLines;
  ChooseAmongTabs(
      aLines,
      [&aSides](int intSide) {
        return Latin1Lines(zelto::ShowDFSSideCatalogue(aSides[static_cast<std::size_t>(intSide)]));
      },
      rEntry);
  // The side's files as a table too, from the same bytes.
  const std::size_t intSide = FintDetailsTab - 1u;
  if (intSide < aSides.size()) {
    // Cuts off bytes beyond the entry's own size, so that SplitDisc is not given padding as disc
    // content.
    aObject.resize(std::min<std::size_t>(aObject.size(), rEntry.intSizeInBytes));
    const auto rDisc = zelto::SplitDisc(aObject, FrContext.Zelto().intSectorSize());
    std::vector<zelto::TRObjectFile> aFiles;
    // When the disc can't be split, or has fewer sides than tabs, aFiles stays empty and the table
    // appears without rows.
    if (rDisc && intSide < rDisc->aSides.size()) {
      const TDFSSideImage& rSide = rDisc->aSides[intSide];
      for (const TRDFSFile& r : rSide.aFiles())
        aFiles.push_back({r.strFullName(), r.lLocked, zelto::InfAddress(r.intLoad), zelto::InfAddress(r.intExec),
                          r.intLength, r.intSector});
    }
    ShowFiles(rEntry, zelto::DFSSideLabel(intSide), aFiles);
  }
  return aLines;
}

// A tape has two fixed tabs, its catalogue and the hex view, so the catalogue function can ignore
// the index it is given.
QStringList TObjectDetails::ShowTapeDetails(const TRZelto_CatalogueEntry& rEntry) {
  AddTab(QStringLiteral("Tape"));
  AddTab(QStringLiteral("[Hexview]"));
  std::vector<std::uint8_t> aImage;
  const bool lRead =
      zelto::ReadObjectWhole(FrContext.Zelto(), rEntry, zelto::kTapeCatalogueBytes, aImage, FrContext.Messages());
  TUEF objTape;
  if (lRead) objTape.FetchUEF(aImage);  // whatever catalogue the reader found is shown
  QStringList aLines;
  // After a failed read the tape tab stays empty rather than list a tape of no bytes.
  ChooseAmongTabs(
      aLines, [&objTape, lRead](int) { return lRead ? Latin1Lines(zelto::ShowTapeCatalogue(objTape)) : QStringList(); },
      rEntry);
  // The table goes with the tape tab only; the hex view on tab 2 stands alone.
  if (lRead && FintDetailsTab == 1) {
    std::vector<zelto::TRObjectFile> aFiles;
    // A tape file has no sector; the -1 makes ShowFiles leave that cell blank. Its length is the
    // number of data bytes actually found.
    for (const zelto::TRTapeFile& r : zelto::ReadTapeFiles(aImage))
      aFiles.push_back({r.strName, r.lLocked, r.intLoad, r.intExec, static_cast<std::uint32_t>(r.aData.size()), -1});
    ShowFiles(rEntry, "", aFiles);
  }
  return aLines;
}

// Runs after the old tabs have been removed, so this is the only tab for the card.
QStringList TObjectDetails::ShowCardInfo() {
  AddTab(QStringLiteral("Zelto-info"));
  QStringList aLines;
  for (const std::string& strLine :
       CardInfoLines(FrContext.Zelto(), FrContext.objSettings.lShowNumbersInHex(), ThousandsSeparator()))
    aLines.append(FromCoreText(strLine));
  return aLines;
}

void TObjectDetails::memoObjectDetailsClick() {
  TMyTreeNode* pNode = FrTree.CurrentNode();
  // The click does its work only while the prompt is shown; afterwards it belongs to text
  // selection.
  if (!FlClickActive || !pNode) return;
  UpdateObjectInfo(pNode->Data());
  UpdateObjectDetails(pNode->Data(), true);
}

void TObjectDetails::tbctrlObjectDetailsChange(int intIndex) {
  TMyTreeNode* pNode = FrTree.CurrentNode();
  // The index is -1 when the row has lost its last tab, which is no choice to remember.
  if (intIndex < 0 || !pNode) return;
  // Stored before the rebuild, because ChooseAmongTabs reads it to decide which view to build.
  FintDetailsTab = static_cast<std::uint8_t>(intIndex + 1);
  // Choosing a tab asks for its content, so the object is loaded without the click prompt.
  UpdateObjectDetails(pNode->Data(), true);
  // The rebuild made the tabs anew; the chosen one becomes current again quietly.
  const QSignalBlocker blockTabs(tbctrlObjectDetails);
  // The bounds are tested again because the rebuild may have produced fewer tabs than before, or
  // none.
  if (FintDetailsTab >= 1 && FintDetailsTab <= tbctrlObjectDetails->count())
    tbctrlObjectDetails->setCurrentIndex(FintDetailsTab - 1);
}

void TObjectDetails::HideFiles() {
  // Forgotten together with the rows, so that no pointer to an entry stays behind a table that no
  // longer shows it.
  FpFilesEntry = nullptr;
  FstrFilesSide.clear();
  const QSignalBlocker blockFiles(strnggrdObjectFiles);
  strnggrdObjectFiles->setRowCount(0);
  strnggrdObjectFiles->hide();
}

namespace {
// A cell that sorts by its text (hex numbers are zero-padded, so text order is number order).
QTableWidgetItem* Cell(const QString& strText, bool lEditable = false) {
  auto* pItem = new QTableWidgetItem(strText);
  // These replace the item's default flags, which include editing, so a cell is read-only unless
  // asked for otherwise.
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
  if (lEditable) flags |= Qt::ItemIsEditable;
  pItem->setFlags(flags);
  return pItem;
}
}  // namespace

void TObjectDetails::ShowFiles(const TRZelto_CatalogueEntry& rEntry, const std::string& strSide,
                               const std::vector<zelto::TRObjectFile>& aFiles) {
  // Only the address is kept, so the entry has to stay alive until HideFiles or the next call
  // replaces it.
  FpFilesEntry = &rEntry;
  FstrFilesSide = strSide;
  const QSignalBlocker blockFiles(strnggrdObjectFiles);
  // With sorting on, filling the sorted column would move the row at once, and the cells that
  // follow would land in another file's row.
  strnggrdObjectFiles->setSortingEnabled(false);
  strnggrdObjectFiles->setRowCount(static_cast<int>(aFiles.size()));
  const bool lDisc = zelto::IsDFSImage(rEntry);
  for (std::size_t i = 0; i < aFiles.size(); ++i) {
    const zelto::TRObjectFile& r = aFiles[i];
    const int intRow = static_cast<int>(i);
    // Only the name can be edited, and only for a DFS disc; tape files stay read-only.
    QTableWidgetItem* pName = Cell(FromLatin1(r.strName), lDisc);
    // The name is kept apart from the cell's text, which editing changes, so that
    // SelectedFileNames and SelectFile still work with the name the file was listed under.
    pName->setData(Qt::UserRole, FromLatin1(r.strName));
    strnggrdObjectFiles->setItem(intRow, 0, pName);
    strnggrdObjectFiles->setItem(intRow, 1, Cell(r.lLocked ? QStringLiteral("L") : QString()));
    // Six digits keep text order equal to number order: 000A00 sorts before 001900, while a bare
    // A00 would sort after 1900.
    strnggrdObjectFiles->setItem(intRow, 2, Cell(FromLatin1(zelto::HexText(r.intLoad, 6))));
    strnggrdObjectFiles->setItem(intRow, 3, Cell(FromLatin1(zelto::HexText(r.intExec, 6))));
    strnggrdObjectFiles->setItem(intRow, 4, Cell(FromLatin1(zelto::HexText(r.intLength, 6))));
    // The sign is tested before the cast, which would turn -1 into a huge sector number.
    strnggrdObjectFiles->setItem(intRow, 5, Cell(r.intSector < 0 ? QString() : FromLatin1(zelto::HexText(static_cast<std::uint32_t>(r.intSector), 3))));
  }
  // Sorted as the user last chose, for this object and the next.
  strnggrdObjectFiles->setSortingEnabled(true);
  strnggrdObjectFiles->show();
}

// Returns the names in the order the table shows them. Rows are selected whole, so the name cell
// speaks for its row.
QStringList TObjectDetails::SelectedFileNames() const {
  QStringList aNames;
  for (int intRow = 0; intRow < strnggrdObjectFiles->rowCount(); ++intRow) {
    const QTableWidgetItem* pItem = strnggrdObjectFiles->item(intRow, 0);
    if (pItem && pItem->isSelected()) aNames.append(pItem->data(Qt::UserRole).toString());
  }
  return aNames;
}

// Takes the first match in the present sort order, ignoring case; without a match the selection
// stays as it was and the result is false.
bool TObjectDetails::SelectFile(const QString& strName) {
  for (int intRow = 0; intRow < strnggrdObjectFiles->rowCount(); ++intRow) {
    // Relies on ShowFiles having given each row a name cell.
    if (strnggrdObjectFiles->item(intRow, 0)->data(Qt::UserRole).toString().compare(strName, Qt::CaseInsensitive) != 0)
      continue;
    strnggrdObjectFiles->setCurrentCell(intRow, 0);
    strnggrdObjectFiles->selectRow(intRow);
    return true;
  }
  return false;
}

// Reads the entry afresh and skips the click prompt, so the table and text show its present
// content.
void TObjectDetails::ReloadFiles(const TRZelto_CatalogueEntry* pEntry) {
  UpdateObjectInfo(pEntry);
  UpdateObjectDetails(pEntry, true);
}

QStringList TObjectDetails::TabCaptions() const {
  QStringList aCaptions;
  for (int i = 0; i < tbctrlObjectDetails->count(); ++i) aCaptions.append(tbctrlObjectDetails->tabText(i));
  return aCaptions;
}

QString TObjectDetails::Text() const { return memoObjectDetails->toPlainText(); }

bool TObjectDetails::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == memoObjectDetails->viewport() && pEvent->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(pEvent)->button() == Qt::LeftButton)
    memoObjectDetailsClick();
  // The event is passed on even after a click has loaded the text, so the text view still gets its
  // mouse release.
  return QGroupBox::eventFilter(pWatched, pEvent);
}
