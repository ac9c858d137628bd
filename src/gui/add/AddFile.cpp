/*
 * Edits a list of pending catalogue entries in a modal dialog and hands the whole list to
 * zelto::ImportObjects on OK. FaAddList holds the data and intCurrentRow names the one entry
 * loaded in the detail controls. ShowRow copies an entry into those controls and StoreRow copies
 * them back, so code that changes the list or the current row stores first and shows afterwards.
 * Kind and squash clicks write to the entry at once, while a typed name stays in its box until the
 * row is stored or the object type page changes. FlLoading keeps handlers quiet while code moves
 * the controls, and FlImporting shuts out changes and closing while the import runs.
 */
#include "gui/add/AddFile.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/add/FileAnalysis.h"
#include "core/add/RomReleases.h"
#include "core/add/SpaceTotals.h"
#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"
#include "core/view/CardInfoText.h"
#include "gui/add/AddListModel.h"
#include "gui/add/DroppedFiles.h"
#include "gui/commands/FileDialogs.h"
#include "gui/shell/CoreText.h"

namespace {

// The values double as tab indexes of pgctrlObjecttype, so their order must match the addTab calls
// in CreateControls.
enum TPage { pgFilingsystem, pgTool, pgDiscTape };

// Column widths in pixels at 96 dots per inch. They go through Px before use.
constexpr int kNrWidth = 34;
constexpr int kTypeWidth = 30;
constexpr int kSizeWidth = 90;

// The layout is drawn for 96 dots per inch; larger fonts scale it.
int Px(const QWidget& rWidget, int intPixels) {
  // At 144 dpi the factor is 1.5, so 34 pixels become 51. At 72 dpi the quotient 0.75 is raised to
  // 1.0, so the layout never shrinks below its drawn size.
  return static_cast<int>(std::lround(intPixels * std::max(1.0, rWidget.logicalDpiY() / 96.0)));
}

// A name as the name box keeps it: printable characters 33 to 126 only.
QString NameCharacters(const QString& strText) {
  // The space is character 32 and falls outside the range, so "MY DISC" comes back as "MYDISC".
  QString strResult;
  for (const QChar c : strText)
    if (c.unicode() >= 33 && c.unicode() <= 126) strResult += c;
  return strResult;
}

// "Acorn DNFS 1.20" becomes rdbtnAcornDNFS120.
QString RomButtonName(const char* strCaption) {
  // CreateFilingsystemPage finds buttons again by this name. Two captions that differ only in
  // spaces or punctuation would give the same name and upset that lookup.
  QString strName = QStringLiteral("rdbtn");
  for (const QChar c : QString::fromLatin1(strCaption))
    if (c.isLetterOrNumber()) strName += c;
  return strName;
}


// Whether "Squash" changes what the import writes: only for a DFS disc that is
// converted (a restored object is written byte for byte) and holds one side (the
// sides of a two-sided image are kept whole).
bool SquashApplies(const TRZelto_RawCatalogueEntry& rEntry) {
  return zelto::IsDFSImage(rEntry.rZeltoCatEntry) && !rEntry.lProcessTransparent && !rEntry.lMoreThanOneSide;
}

// Returns the label that takes the figure and hands the surrounding frame back through pPanel,
// because UpdateSpaceTotals needs both: the label for its text and the frame for its colour.
QLabel* FigurePanel(QWidget* pParent, const char* strPanel, const char* strLabel, QFrame*& pPanel) {
  pPanel = new QFrame(pParent);
  pPanel->setObjectName(QString::fromLatin1(strPanel));
  pPanel->setFrameShape(QFrame::StyledPanel);
  pPanel->setFrameShadow(QFrame::Sunken);
  // Without a filled background the Window colour that UpdateSpaceTotals puts in the palette would
  // not be painted.
  pPanel->setAutoFillBackground(true);
  auto* pLabel = new QLabel(pPanel);
  pLabel->setObjectName(QString::fromLatin1(strLabel));
  pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* pLayout = new QHBoxLayout(pPanel);
  pLayout->setContentsMargins(4, 1, 4, 1);
  pLayout->addWidget(pLabel);
  return pLabel;
}

}  // namespace

TfrmAddFile::TfrmAddFile(TZelto& objZelto, const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages,
                         TProgress& rProgress, const TObjectIconList* pIcons, QWidget* pParent)
    // No close box: the dialog is left through OK or Cancel.
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FobjZelto(objZelto),
      FrSettings(rSettings),
      FrMessages(rMessages),
      FrProgress(rProgress) {
  setObjectName(QStringLiteral("frmAddFile"));
  setWindowTitle(QStringLiteral("ZeltoExplorer - Add objects"));
  setModal(true);
  setAcceptDrops(true);
  // The model must exist before CreateControls, which attaches it to the grid and then connects to
  // the selection model that comes with it.
  FpModel = new TAddListModel(FaAddList, pIcons, this);
  CreateControls();
  setMinimumSize(Px(*this, 547), Px(*this, 340));
  resize(Px(*this, 710), Px(*this, 493));
  // The list is still empty here, so these two calls put the dialog in its empty state: OK and the
  // bulk buttons off, the details blank and disabled.
  RefreshGrid();
  ShowRow(-1);
}

TfrmAddFile::~TfrmAddFile() = default;

void TfrmAddFile::CreateControls() {
  strnggrdObjects = new QTableView(this);
  strnggrdObjects->setObjectName(QStringLiteral("strnggrdObjects"));
  // QTableView creates its selection model in setModel. Setting another model later would leave
  // the currentRowChanged connection below on the old selection model.
  strnggrdObjects->setModel(FpModel);
  strnggrdObjects->setSelectionBehavior(QAbstractItemView::SelectRows);
  strnggrdObjects->setSelectionMode(QAbstractItemView::SingleSelection);
  strnggrdObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
  strnggrdObjects->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  strnggrdObjects->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strnggrdObjects->setWordWrap(false);
  strnggrdObjects->setIconSize(QSize(12, 14));
  strnggrdObjects->verticalHeader()->hide();
  // Every row is as high as the font: the view never measures 65,535 rows.
  strnggrdObjects->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  strnggrdObjects->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + Px(*this, 4));
  // "Name" takes whatever width the other three leave, also when the window grows.
  QHeaderView* pHeader = strnggrdObjects->horizontalHeader();
  // The call without a column sets the mode of the whole header, so it has to come before the
  // exception made for the name column.
  pHeader->setSectionResizeMode(QHeaderView::Fixed);
  pHeader->setSectionResizeMode(TAddListModel::colName, QHeaderView::Stretch);
  pHeader->resizeSection(TAddListModel::colNr, Px(*this, kNrWidth));
  pHeader->resizeSection(TAddListModel::colType, Px(*this, kTypeWidth));
  pHeader->resizeSection(TAddListModel::colSize, Px(*this, kSizeWidth));
  strnggrdObjects->horizontalHeader()->setHighlightSections(false);
  strnggrdObjects->setContextMenuPolicy(Qt::CustomContextMenu);
  // With drops refused by both the view and its viewport, Qt passes a drag over the grid up to the
  // dialog, whose own drop handlers take the files.
  strnggrdObjects->setAcceptDrops(false);
  strnggrdObjects->viewport()->setAcceptDrops(false);
  // Lets eventFilter see Insert and Delete while the grid has the focus. In the name box those
  // keys keep their editing meaning.
  strnggrdObjects->installEventFilter(this);
  connect(strnggrdObjects->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& rCurrent) { strnggrdObjectsRowChanged(rCurrent.row()); });
  connect(strnggrdObjects, &QWidget::customContextMenuRequested, this, &TfrmAddFile::strnggrdObjectsContextMenu);

  mnuAddFile = new QMenu(this);
  mnuAddFile->setObjectName(QStringLiteral("mnuAddFile"));
  mnuAddFileToList = mnuAddFile->addAction(QStringLiteral("&Add file to list..."));
  mnuAddFileToList->setObjectName(QStringLiteral("mnuAddFileToList"));
  connect(mnuAddFileToList, &QAction::triggered, this, [this] { AddFileByDialog(); });
  mnuRemoveFileFromList = mnuAddFile->addAction(QStringLiteral("&Remove file from list"));
  mnuRemoveFileFromList->setObjectName(QStringLiteral("mnuRemoveFileFromList"));
  // RemoveRow does not recalculate the space figures, so its callers do that themselves, here and
  // in eventFilter.
  connect(mnuRemoveFileFromList, &QAction::triggered, this, [this] {
    RemoveRow(intCurrentRow);
    UpdateSpaceTotals();
  });

  const auto Button = [this](const char* strName, const char* strText, void (TfrmAddFile::*fnClick)()) {
    auto* pButton = new QPushButton(QString::fromLatin1(strText), this);
    pButton->setObjectName(QString::fromLatin1(strName));
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take Enter away from OK.
    pButton->setAutoDefault(false);
    connect(pButton, &QPushButton::clicked, this, fnClick);
    return pButton;
  };
  btnSquashAll = Button("btnSquashAll", "Squash all...", &TfrmAddFile::btnSquashAllClick);
  btnExpandAll = Button("btnExpandAll", "Expand all...", &TfrmAddFile::btnExpandAllClick);

  grpbxDetails = new QGroupBox(QStringLiteral("Details"), this);
  grpbxDetails->setObjectName(QStringLiteral("grpbxDetails"));
  auto* pDetails = new QGridLayout(grpbxDetails);
  const auto Caption = [this](const char* strName, const char* strText) {
    auto* pLabel = new QLabel(QString::fromLatin1(strText), grpbxDetails);
    pLabel->setObjectName(QString::fromLatin1(strName));
    return pLabel;
  };
  lblFilenameTxt = new QLabel(grpbxDetails);
  lblFilenameTxt->setObjectName(QStringLiteral("lblFilenameTxt"));
  lblFilenameTxt->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The Ignored policy lets a long path be cut off at the label's edge instead of forcing the
  // dialog wider.
  lblFilenameTxt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lblFilesizeTxt = new QLabel(grpbxDetails);
  lblFilesizeTxt->setObjectName(QStringLiteral("lblFilesizeTxt"));
  lblFilesizeTxt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Reserves room for thirteen digits with separators, the same digit count ShowRow passes to
  // FormatGroupedNumber, so the layout stays still from row to row.
  lblFilesizeTxt->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000,000")));
  edtZeltoName = new QLineEdit(grpbxDetails);
  edtZeltoName->setObjectName(QStringLiteral("edtZeltoName"));
  edtZeltoName->setMaxLength(48);
  // A file dropped on the name box should join the list, not appear in the box as text.
  edtZeltoName->setAcceptDrops(false);
  // textChanged also fires for setText, unlike textEdited, so names that ShowRow loads pass
  // through the same character filter as typed ones.
  connect(edtZeltoName, &QLineEdit::textChanged, this, &TfrmAddFile::edtZeltoNameChange);

  pgctrlObjecttype = new QTabWidget(grpbxDetails);
  pgctrlObjecttype->setObjectName(QStringLiteral("pgctrlObjecttype"));
  pgctrlObjecttype->setDocumentMode(true);
  pgctrlObjecttype->addTab(CreateFilingsystemPage(), QStringLiteral("Filingsystem"));
  auto* tbshtTool = new QWidget(pgctrlObjecttype);
  tbshtTool->setObjectName(QStringLiteral("tbshtTool"));
  pgctrlObjecttype->addTab(tbshtTool, QStringLiteral("Tool"));
  pgctrlObjecttype->addTab(CreateDiscTapePage(), QStringLiteral("Disc/tape"));
  // Connected only after the tabs are in place, because adding the first tab already emits
  // currentChanged.
  connect(pgctrlObjecttype, &QTabWidget::currentChanged, this, &TfrmAddFile::pgctrlObjecttypeChange);

  pDetails->addWidget(Caption("lblFilename", "Filename"), 0, 0);
  pDetails->addWidget(lblFilenameTxt, 0, 1, 1, 3);
  pDetails->addWidget(Caption("lblFilesize", "Filesize"), 1, 0);
  pDetails->addWidget(lblFilesizeTxt, 1, 1);
  pDetails->addWidget(Caption("lblZeltoName", "Zelto Name"), 2, 0);
  pDetails->addWidget(edtZeltoName, 2, 1, 1, 3);
  pDetails->addWidget(Caption("lblObjecttype", "Objecttype"), 3, 0, Qt::AlignTop);
  pDetails->addWidget(pgctrlObjecttype, 3, 1, 1, 3);
  pDetails->setColumnStretch(3, 1);

  auto* lblSpaceTotals = new QLabel(QStringLiteral("Total unfragmented space needed/free:"), this);
  lblSpaceTotals->setObjectName(QStringLiteral("lblSpaceTotals"));
  lblSpaceTotals->setMinimumWidth(lblSpaceTotals->sizeHint().width());
  lblNeeded = FigurePanel(this, "pnlNeeded", "lblNeeded", pnlNeeded);
  lblFree = FigurePanel(this, "pnlFree", "lblFree", pnlFree);
  // Wide enough for a ten-digit figure with a minus sign, plus some room for the frame and its
  // margins.
  for (QFrame* pPanel : {pnlNeeded, pnlFree})
    pPanel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0,000,000,000")) + Px(*this, 12));
  auto* lblSlash = new QLabel(QStringLiteral("/"), this);
  lblSlash->setObjectName(QStringLiteral("lblSlash"));
  btbtnOK = Button("btbtnOK", "OK", &TfrmAddFile::btbtnOKClick);
  btbtnOK->setDefault(true);  // Enter means OK
  btbtnCancel = Button("btbtnCancel", "Cancel", &TfrmAddFile::reject);

  auto* pBulk = new QVBoxLayout;
  pBulk->addWidget(btnSquashAll);
  pBulk->addWidget(btnExpandAll);
  pBulk->addStretch(1);
  auto* pTop = new QHBoxLayout;
  pTop->addWidget(strnggrdObjects, 1);
  pTop->addLayout(pBulk);
  auto* pFoot = new QHBoxLayout;
  pFoot->addWidget(lblSpaceTotals);
  pFoot->addWidget(pnlNeeded);
  pFoot->addWidget(lblSlash);
  pFoot->addWidget(pnlFree);
  pFoot->addStretch(1);
  pFoot->addWidget(btbtnOK);
  pFoot->addWidget(btbtnCancel);
  auto* pMain = new QVBoxLayout(this);
  pMain->addLayout(pTop, 1);
  pMain->addWidget(grpbxDetails);
  pMain->addLayout(pFoot);
}

QWidget* TfrmAddFile::CreateFilingsystemPage() {
  auto* tbshtFilingsystem = new QWidget(this);
  tbshtFilingsystem->setObjectName(QStringLiteral("tbshtFilingsystem"));
  auto* pLayout = new QGridLayout(tbshtFilingsystem);
  pLayout->setVerticalSpacing(0);
  pLayout->setContentsMargins(Px(*this, 4), Px(*this, 2), Px(*this, 4), Px(*this, 2));
  chkbxPatched = new QCheckBox(QStringLiteral("Patched"), tbshtFilingsystem);
  chkbxPatched->setObjectName(QStringLiteral("chkbxPatched"));
  // clicked is emitted for the user's clicks and not for setChecked, so filling the controls in
  // ShowRow does not run this handler. The radio buttons and the Squash box are connected the same
  // way.
  connect(chkbxPatched, &QCheckBox::clicked, this, &TfrmAddFile::chkbxPatchedClick);
  pLayout->addWidget(chkbxPatched, 0, 0);
  // The group makes the release buttons exclusive across the three columns and gives ShowRow a
  // switch to suspend that while it loads a row.
  FpRomGroup = new QButtonGroup(this);
  const char* aMachines[] = {"BBC B", "BBC Master", "Electron"};
  for (int intColumn = 0; intColumn < 3; ++intColumn) {
    auto* pHeading = new QLabel(QString::fromLatin1(aMachines[intColumn]), tbshtFilingsystem);
    pHeading->setObjectName(QStringLiteral("lblMachine%1").arg(intColumn + 1));
    QFont rFont = pHeading->font();
    rFont.setBold(true);
    pHeading->setFont(rFont);
    pLayout->addWidget(pHeading, 1, intColumn);
    int intRow = 2;
    // A release gets a button only if its machine text equals one of the three headings exactly.
    // ShowRow and StoreRow index FaRomButtons by table position, so each release in the table
    // needs its button.
    for (const zelto::TRRomRelease& rRelease : zelto::kaRomReleases) {
      if (QString::fromLatin1(rRelease.strMachine) != QString::fromLatin1(aMachines[intColumn])) continue;
      auto* pButton = new QRadioButton(QString::fromLatin1(rRelease.strCaption), tbshtFilingsystem);
      pButton->setObjectName(RomButtonName(rRelease.strCaption));
      FpRomGroup->addButton(pButton);
      FaRomButtons.push_back(pButton);
      // The two subtypes are copied so that the click handler carries its own values and does not
      // refer to the loop variable.
      const std::uint8_t intUnpatched = rRelease.intUnpatched;
      const std::uint8_t intPatched = rRelease.intPatched;
      connect(pButton, &QRadioButton::clicked, this,
              [this, intUnpatched, intPatched] { SelectFilingSystem(intUnpatched, intPatched); });
      pLayout->addWidget(pButton, intRow++, intColumn);
    }
  }
  // FaRomButtons must follow the release table's order for ShowRow.
  std::vector<QRadioButton*> aOrdered;
  // Buttons were created column by column, which need not be the table's order. If the table ran
  // BBC B, Electron, BBC B, the buttons would have been made in the order first, third, second,
  // and this pass puts them back to first, second, third.
  for (const zelto::TRRomRelease& rRelease : zelto::kaRomReleases)
    for (QRadioButton* pButton : FaRomButtons)
      if (pButton->objectName() == RomButtonName(rRelease.strCaption)) aOrdered.push_back(pButton);
  FaRomButtons = aOrdered;
  pLayout->setRowStretch(pLayout->rowCount(), 1);
  return tbshtFilingsystem;
}

QWidget* TfrmAddFile::CreateDiscTapePage() {
  auto* tbshtDiscTape = new QWidget(this);
  tbshtDiscTape->setObjectName(QStringLiteral("tbshtDiscTape"));
  auto* pLayout = new QVBoxLayout(tbshtDiscTape);
  pLayout->setSpacing(0);
  pLayout->setContentsMargins(Px(*this, 4), Px(*this, 2), Px(*this, 4), Px(*this, 2));
  // The subtype numbers 1, 2 and 3 appear again in ShowRow and StoreRow and must stay the same in
  // all three places. The inner handler captures the number by value, since this helper's
  // parameters are gone by the time of a click.
  const auto Radio = [&](const char* strName, const char* strText, std::uint8_t intSubtype) {
    auto* pButton = new QRadioButton(QString::fromLatin1(strText), tbshtDiscTape);
    pButton->setObjectName(QString::fromLatin1(strName));
    connect(pButton, &QRadioButton::clicked, this, [this, intSubtype] { rdbtnDiscKindClick(intSubtype); });
    pLayout->addWidget(pButton);
    return pButton;
  };
  rdbtnDFS = Radio("rdbtnDFS", "DFS", 1);
  rdbtnADFS = Radio("rdbtnADFS", "ADFS", 2);
  rdbtnTAPE = Radio("rdbtnTAPE", "TAPE", 3);
  chkbxSquash = new QCheckBox(QStringLiteral("Squash"), tbshtDiscTape);
  chkbxSquash->setObjectName(QStringLiteral("chkbxSquash"));
  connect(chkbxSquash, &QCheckBox::clicked, this, &TfrmAddFile::chkbxSquashClick);
  pLayout->addWidget(chkbxSquash);
  pLayout->addStretch(1);
  return tbshtDiscTape;
}

void TfrmAddFile::SetAddList(TAddList aAddList) {
  FaAddList = std::move(aAddList);
  // The old row number belongs to the replaced list. With -1, the next ShowRow neither checks nor
  // stores the controls' contents into an entry of the new list.
  intCurrentRow = -1;
  RefreshGrid();
}

void TfrmAddFile::AddPaths(const QStringList& aPaths) {
  for (const QString& strPath : aPaths) zelto::AddPathToList(FaAddList, strPath.toStdString(), FrMessages);
  RefreshGrid();
}

void TfrmAddFile::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  // A window brought back by the system is not a new showing.
  if (!pEvent->spontaneous()) PrepareShowing();
}

void TfrmAddFile::PrepareShowing() {
  // Clears the result of an earlier showing, so that a dialog opened again and then cancelled does
  // not report the previous import.
  FrImportResult = {};
  // The controls may still hold a row from the last showing. Having no current row makes
  // ShowRow(0) load the first entry without writing those leftovers into the list.
  intCurrentRow = -1;
  // A restore's rows come analysed: no progress flashes up for them.
  if (std::any_of(FaAddList.begin(), FaAddList.end(), [](const auto& r) { return !r.lAnalyzed; }))
    zelto::AnalyzeFileList(FaAddList, FrSettings, FrMessages, FrProgress);
  FpModel->SetNumberFormat(FrSettings.lShowNumbersInHex(), ThousandsSeparator());
  RefreshGrid();
  ShowRow(0);
  UpdateSpaceTotals();
}

std::string TfrmAddFile::ThousandsSeparator() const { return QLocale().groupSeparator().toStdString(); }

// Returns null when no row is current, which the click handlers take as nothing to change. The
// pointer refers into the FaAddList vector, so it must not be kept across adding or removing
// entries.
TRZelto_RawCatalogueEntry* TfrmAddFile::CurrentEntry() {
  if (intCurrentRow < 0 || static_cast<std::size_t>(intCurrentRow) >= FaAddList.size()) return nullptr;
  return &FaAddList[static_cast<std::size_t>(intCurrentRow)];
}

void TfrmAddFile::EnableBulkButtons(bool lEnabled) {
  btnSquashAll->setEnabled(lEnabled);
  btnExpandAll->setEnabled(lEnabled);
}

// Puts the highlight on row i, or clears the selection for a negative i, without loading the
// details. The earlier flag value is restored instead of false because ShowRow calls this while
// its own loading is still under way.
void TfrmAddFile::SetGridRow(int i) {
  // Moving the grid's selection is not the user's choice of a row.
  const bool lWasLoading = FlLoading;
  FlLoading = true;
  if (i < 0)
    strnggrdObjects->selectionModel()->clearSelection();
  else
    strnggrdObjects->selectionModel()->setCurrentIndex(FpModel->index(i, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FlLoading = lWasLoading;
}

// Redraws the grid after the list has changed and selects the current row again if it still
// exists. The detail controls are left alone, so callers that need them reloaded call ShowRow
// afterwards.
void TfrmAddFile::RefreshGrid() {
  const int intSelected = intCurrentRow;
  FpModel->RefreshGrid();
  if (FaAddList.empty()) {
    intCurrentRow = -1;
    EnableBulkButtons(false);
    btbtnOK->setEnabled(false);
    SetGridRow(-1);
    return;
  }
  // Only a first setting for a list with entries. ShowRow narrows it to whether the row on display
  // is a DFS image.
  EnableBulkButtons(true);
  btbtnOK->setEnabled(true);
  if (intSelected >= 0 && static_cast<std::size_t>(intSelected) < FaAddList.size()) SetGridRow(intSelected);
}

void TfrmAddFile::RefreshGridRow(int i) { FpModel->RefreshGridRow(i); }

// Judges the name box, not a stored entry, so the answer holds only for the row the box was loaded
// from.
bool TfrmAddFile::CheckObjectName() {
  if (!edtZeltoName->text().isEmpty()) return true;
  // A restored object keeps the name it had, whatever the box can show of it.
  const TRZelto_RawCatalogueEntry* pEntry = CurrentEntry();
  // The box is known to be empty here, so the comparison asks whether it was empty when loaded
  // too. That happens when a restored name consists of characters the box drops, such as spaces
  // only. If the user emptied a name that was visible, the message appears.
  if (pEntry && pEntry->lProcessTransparent && edtZeltoName->text() == FstrShownName) return true;
  FrMessages.Show(TMsgKind::Information, TMsgButtons::OK, "Please enter a name for this object.");
  // Focus is requested only while the dialog is on screen, since the check can also run when it is
  // hidden.
  if (isVisible()) edtZeltoName->setFocus();
  return false;
}

// Loads entry a into the detail controls, storing the row being left first. Returns false when the
// index lies outside a filled list or when the row being left has no name; the current row then
// stays as it was. Calling it with the current row only reloads the controls from the entry,
// without a name check or a store.
bool TfrmAddFile::ShowRow(int a) {
  FlLoading = true;
  // The destructor lowers the flag on each return path. If it stayed raised, the handlers would
  // ignore the user's clicks from then on.
  struct TDone {
    bool& rFlag;
    ~TDone() { rFlag = false; }
  } rDone{FlLoading};
  if (FaAddList.empty() || a < 0 || static_cast<std::size_t>(a) >= FaAddList.size()) {
    // An index out of range changes nothing while there are entries. Only an empty list blanks the
    // details.
    if (!FaAddList.empty()) return false;
    lblFilenameTxt->clear();
    lblFilesizeTxt->clear();
    edtZeltoName->clear();
    edtZeltoName->setEnabled(false);
    pgctrlObjecttype->setEnabled(false);
    mnuRemoveFileFromList->setVisible(false);
    return true;
  }
  if (a != intCurrentRow && intCurrentRow >= 0) {
    if (!CheckObjectName()) {
      // The grid has already moved to the row the user picked, so the highlight goes back to the
      // row that still needs a name.
      SetGridRow(intCurrentRow);
      return false;
    }
    StoreRow(intCurrentRow);
    RefreshGridRow(intCurrentRow);
  }
  // Set only after the old row has been stored, because StoreRow reads the controls and they still
  // show the old row up to here.
  intCurrentRow = a;
  SetGridRow(a);
  mnuRemoveFileFromList->setVisible(true);
  edtZeltoName->setEnabled(true);
  pgctrlObjecttype->setEnabled(true);
  btbtnOK->setEnabled(true);
  const TRZelto_RawCatalogueEntry& rEntry = FaAddList[static_cast<std::size_t>(a)];
  lblFilenameTxt->setText(QString::fromStdString(rEntry.strFilePath));
  edtZeltoName->setText(FromLatin1(std::string(zelto::EntryNameView(rEntry.rZeltoCatEntry))).trimmed());
  // Read back from the box, after its filter has run, and not taken from the entry. A stored "MY
  // DISC" shows as "MYDISC", and comparing with that later tells StoreRow that nothing was typed,
  // so the space in the stored name survives.
  FstrShownName = edtZeltoName->text();
  if (FrSettings.lShowNumbersInHex())
    lblFilesizeTxt->setText(QStringLiteral("%1").arg(rEntry.intFileLength, 8, 16, QLatin1Char('0')).toUpper());
  else
    lblFilesizeTxt->setText(FromCoreText(zelto::FormatGroupedNumber(rEntry.intFileLength, ThousandsSeparator(), 13)));
  chkbxSquash->setChecked(rEntry.lSquashed);
  const std::uint8_t intMain = rEntry.rZeltoCatEntry.intObjectMaintype;
  const std::uint8_t intSub = rEntry.rZeltoCatEntry.intObjectSubtype;
  if (intMain == 1) {
    pgctrlObjecttype->setCurrentIndex(pgFilingsystem);
    // An exclusive group refuses to uncheck its checked button. Without this pause, a subtype that
    // matches no release would leave the previous row's button marked.
    FpRomGroup->setExclusive(false);
    for (std::size_t i = 0; i < zelto::kaRomReleases.size(); ++i)
      FaRomButtons[i]->setChecked(intSub == zelto::kaRomReleases[i].intPatched ||
                                  intSub == zelto::kaRomReleases[i].intUnpatched);
    FpRomGroup->setExclusive(true);
    // Subtypes 1 to 11 are the patched ones. chkbxPatchedClick pairs each with the unpatched
    // number 80 higher.
    chkbxPatched->setChecked(intSub >= 1 && intSub <= 11);
  } else if (intMain == 2) {
    pgctrlObjecttype->setCurrentIndex(pgTool);
  } else if (intMain == 3) {
    pgctrlObjecttype->setCurrentIndex(pgDiscTape);
    if (intSub == 1) rdbtnDFS->setChecked(true);
    if (intSub == 2) rdbtnADFS->setChecked(true);
    if (intSub == 3) rdbtnTAPE->setChecked(true);
  }
  const bool lDFS = zelto::IsDFSImage(rEntry.rZeltoCatEntry);
  chkbxSquash->setEnabled(SquashApplies(rEntry));
  EnableBulkButtons(lDFS);
  return true;
}

// Writes the detail controls into entry i, so i must be the row they currently show. An index
// outside the list, such as -1 for no current row, is ignored, which lets callers pass
// intCurrentRow without testing it.
void TfrmAddFile::StoreRow(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= FaAddList.size()) return;
  TRZelto_CatalogueEntry& rCat = FaAddList[static_cast<std::size_t>(i)].rZeltoCatEntry;
  // The box shows a name without spaces and control characters: only an edit is stored.
  if (edtZeltoName->text() != FstrShownName) zelto::SetEntryName(rCat, ToLatin1(edtZeltoName->text()));
  switch (pgctrlObjecttype->currentIndex()) {
    case pgFilingsystem:
      rCat.intObjectMaintype = 1;
      // If no release button is checked, the loop writes nothing and the entry keeps its subtype,
      // so an unlisted subtype is not lost by merely visiting the row.
      for (std::size_t k = 0; k < zelto::kaRomReleases.size(); ++k)
        if (FaRomButtons[k]->isChecked())
          rCat.intObjectSubtype =
              chkbxPatched->isChecked() ? zelto::kaRomReleases[k].intPatched : zelto::kaRomReleases[k].intUnpatched;
      break;
    case pgTool:
      rCat.intObjectMaintype = 2;
      rCat.intObjectSubtype = 0;
      break;
    case pgDiscTape:
      rCat.intObjectMaintype = 3;
      if (rdbtnDFS->isChecked()) rCat.intObjectSubtype = 1;
      if (rdbtnADFS->isChecked()) rCat.intObjectSubtype = 2;
      if (rdbtnTAPE->isChecked()) rCat.intObjectSubtype = 3;
      FaAddList[static_cast<std::size_t>(i)].lSquashed = chkbxSquash->isChecked();
      break;
    default:
      break;
  }
}

// Removes entry a and shows a neighbour or the row that was current. Positions behind a move up by
// one, so with row 3 current, removing row 1 makes the current row 2.
void TfrmAddFile::RemoveRow(int a) {
  if (a < 0 || static_cast<std::size_t>(a) >= FaAddList.size()) return;
  // The current row's unsaved edits go with it, without a name check.
  if (a == intCurrentRow)
    intCurrentRow = -1;
  else if (a < intCurrentRow)
    --intCurrentRow;
  {
    // The grid moves its current row while the row goes; that is no choice of the
    // user's, and the row it passes through is about to be renumbered.
    const bool lWasLoading = FlLoading;
    FlLoading = true;
    FpModel->RemoveEntry(FaAddList, a);
    FlLoading = lWasLoading;
  }
  if (FaAddList.empty()) {
    // RefreshGrid switches off OK and the bulk buttons, and ShowRow(-1) then clears the details,
    // which it does only for an empty list.
    RefreshGrid();
    ShowRow(-1);
    return;
  }
  // The next entry has moved into position a, so a normally stays. After removing the last of
  // five, a is 4 but only four remain, and it becomes 3.
  if (static_cast<std::size_t>(a) >= FaAddList.size()) a = static_cast<int>(FaAddList.size()) - 1;
  ShowRow(intCurrentRow >= 0 ? intCurrentRow : a);
}

void TfrmAddFile::AddFileByDialog() {
  QString strSelectedFilter;
  const QStringList aFilters = QtNameFilters(QStringLiteral(
      "Objects (*.bin)|*.BIN|ADFS (*.adfs)|*.ADFS|DFS singlesided (*.ssd)|*.SSD|DFS doublesided (*.dsd)|*.DSD|"
      "Tape (*.uef)|*.UEF|All files (*.*)|*.*"));
  // Counting from 0, entry 2 preselects the single-sided DFS filter.
  strSelectedFilter = aFilters.value(2);
  const QString strPath =
      QFileDialog::getOpenFileName(this, QStringLiteral("Select object to add to Zelto..."), QString(),
                                   aFilters.join(QStringLiteral(";;")), &strSelectedFilter);
  if (strPath.isEmpty()) return;
  TRZelto_RawCatalogueEntry rEntry = zelto::NewRawEntry(strPath.toStdString());
  // The entry is analysed before it joins the list, so a file that fails leaves the list and the
  // current row untouched.
  if (!zelto::AnalyzeFile(rEntry, FrSettings, FrMessages)) return;
  StoreRow(intCurrentRow);
  FaAddList.push_back(std::move(rEntry));
  RefreshGrid();
  ShowRow(static_cast<int>(FaAddList.size()) - 1);
  UpdateSpaceTotals();
}

// Adds dropped files or folders to the open dialog and shows the last entry. The current row is
// stored first because the refresh and ShowRow below read from the list.
void TfrmAddFile::AddDroppedPaths(const QStringList& aPaths) {
  StoreRow(intCurrentRow);
  for (const QString& strPath : aPaths) zelto::AddPathToList(FaAddList, strPath.toStdString(), FrMessages);
  zelto::AnalyzeFileList(FaAddList, FrSettings, FrMessages, FrProgress);
  // Drops the current row if the list is now too short to contain it.
  if (intCurrentRow >= 0 && static_cast<std::size_t>(intCurrentRow) >= FaAddList.size()) intCurrentRow = -1;
  RefreshGrid();
  // The stored row needs no second name check.
  const int intLast = static_cast<int>(FaAddList.size()) - 1;
  // An emptied name was stored above and would make ShowRow refuse to leave the row. Without a
  // current row it moves on, and btbtnOKClick still stops at the nameless entry later.
  if (intCurrentRow >= 0 && edtZeltoName->text().isEmpty()) intCurrentRow = -1;
  ShowRow(intLast);
  UpdateSpaceTotals();
}

// Applies one squash setting to the list, passing over restored entries. The kind of an entry is
// not tested here.
void TfrmAddFile::SetSquashForAll(bool lValue) {
  StoreRow(intCurrentRow);
  for (TRZelto_RawCatalogueEntry& rEntry : FaAddList)
    if (!rEntry.lProcessTransparent) zelto::SetSquashed(rEntry, lValue);
  RefreshGrid();
  // The row number is kept aside and intCurrentRow cleared, so that ShowRow reloads the Squash box
  // from the changed entry without storing the box's old state over it.
  const int intRow = intCurrentRow;
  intCurrentRow = -1;  // stored above: no second name check
  ShowRow(intRow);
  UpdateSpaceTotals();
}

// Runs when a release button is clicked and picks one of that release's two subtypes by the state
// of the Patched box. The entry changes at once, without waiting for StoreRow.
void TfrmAddFile::SelectFilingSystem(std::uint8_t intUnpatched, std::uint8_t intPatched) {
  TRZelto_RawCatalogueEntry* pEntry = CurrentEntry();
  if (FlLoading || FlImporting || !pEntry) return;
  pEntry->rZeltoCatEntry.intObjectSubtype = chkbxPatched->isChecked() ? intPatched : intUnpatched;
  RefreshGridRow(intCurrentRow);
  UpdateSpaceTotals();
}

// Recalculates both figures from the whole list. Handlers call it after a change to the entries or
// their kind or squash setting.
void TfrmAddFile::UpdateSpaceTotals() {
  const zelto::TRSpaceTotals r = zelto::AddSpaceTotals(FaAddList, FobjZelto.intSectorSize(),
                                                       FobjZelto.intTotalMMCSizeUsable(), FobjZelto.intTotalUsed());
  const bool lHex = FrSettings.lShowNumbersInHex();
  lblNeeded->setText(FromCoreText(zelto::SpaceFigureText(r.intNeeded, lHex, ThousandsSeparator())).trimmed());
  lblFree->setText(FromCoreText(zelto::SpaceFigureText(r.intFree, lHex, ThousandsSeparator())).trimmed());
  // Starting from the dialog's own palette brings the normal colour back once the figure is no
  // longer negative.
  QPalette rPalette = palette();
  if (r.intFree < 0) rPalette.setColor(QPalette::Window, Qt::red);
  pnlFree->setPalette(rPalette);
}

void TfrmAddFile::strnggrdObjectsRowChanged(int intRow) {
  // The flag test ignores moves made by SetGridRow, including the one that puts the highlight back
  // after ShowRow refuses to leave a nameless row. Without it that correction would start another
  // row change.
  if (FlLoading || FlImporting || FaAddList.empty() || intRow == intCurrentRow) return;
  ShowRow(intRow);
}

void TfrmAddFile::strnggrdObjectsContextMenu(const QPoint& rPos) {
  if (FlImporting) return;
  mnuAddFile->popup(strnggrdObjects->viewport()->mapToGlobal(rPos));
}

void TfrmAddFile::edtZeltoNameChange(const QString& strText) {
  // Runs during loading as well, with no FlLoading test, because ShowRow relies on the filtered
  // text.
  const QString strClean = NameCharacters(strText);
  if (strClean == strText) return;
  // Moves the cursor back by the number of characters dropped: pasting "AB CD" leaves it at 5, and
  // the cleaned "ABCD" puts it at 4. If more characters were dropped than stood before the cursor,
  // the result would be negative, so it is held at 0.
  const int intCursor = edtZeltoName->cursorPosition() - static_cast<int>(strText.size() - strClean.size());
  // This emits textChanged again. The second pass finds clean text and returns, which ends the
  // recursion.
  edtZeltoName->setText(strClean);
  edtZeltoName->setCursorPosition(std::max(0, intCursor));
}

// Gives the entry the default kind of the newly chosen page. StoreRow would be wrong here, as it
// would read the new page's buttons, which may still show an earlier row.
void TfrmAddFile::pgctrlObjecttypeChange(int intPage) {
  TRZelto_RawCatalogueEntry* pEntry = CurrentEntry();
  if (FlLoading || FlImporting || !pEntry) return;
  // The name typed so far survives the page's reload of the row.
  if (edtZeltoName->text() != FstrShownName)
    zelto::SetEntryName(pEntry->rZeltoCatEntry, ToLatin1(edtZeltoName->text()));
  TRZelto_CatalogueEntry& rCat = pEntry->rZeltoCatEntry;
  if (intPage == pgFilingsystem) {
    rCat.intObjectMaintype = 1;
    // The unpatched counterpart of subtype 1, so a fresh filing system entry starts with Patched
    // off.
    rCat.intObjectSubtype = 81;
  } else if (intPage == pgTool) {
    rCat.intObjectMaintype = 2;
    rCat.intObjectSubtype = 0;
  } else {
    rCat.intObjectMaintype = 3;
    rCat.intObjectSubtype = 1;
  }
  RefreshGridRow(intCurrentRow);
  // The row is already current, so this only reloads the controls to match the new kind and
  // records the stored name as the shown one.
  ShowRow(intCurrentRow);
  UpdateSpaceTotals();
}

void TfrmAddFile::chkbxPatchedClick(bool lChecked) {
  TRZelto_RawCatalogueEntry* pEntry = CurrentEntry();
  if (FlLoading || FlImporting || !pEntry) return;
  // Patched and unpatched numbers lie 80 apart: clearing the box turns 5 into 85 and ticking it
  // turns 85 back into 5. Subtypes outside both ranges stay as they are. The release buttons need
  // no reload, since ShowRow marks a button for either number.
  std::uint8_t& rSub = pEntry->rZeltoCatEntry.intObjectSubtype;
  if (rSub >= 1 && rSub <= 11 && !lChecked)
    rSub = static_cast<std::uint8_t>(rSub + 80);
  else if (rSub >= 81 && rSub <= 91 && lChecked)
    rSub = static_cast<std::uint8_t>(rSub - 80);
  RefreshGridRow(intCurrentRow);
  UpdateSpaceTotals();
}

void TfrmAddFile::rdbtnDiscKindClick(std::uint8_t intSubtype) {
  TRZelto_RawCatalogueEntry* pEntry = CurrentEntry();
  if (FlLoading || FlImporting || !pEntry) return;
  pEntry->rZeltoCatEntry.intObjectMaintype = 3;
  pEntry->rZeltoCatEntry.intObjectSubtype = intSubtype;
  const bool lDFS = intSubtype == 1;
  // Squashing concerns DFS only. Returning to DFS applies the remembered flag again, while the
  // other kinds take the full usable data length as their size. lSquashed itself is not cleared by
  // choosing ADFS or TAPE.
  if (lDFS)
    zelto::SetSquashed(*pEntry, pEntry->lSquashed);
  else
    pEntry->rZeltoCatEntry.intSizeInBytes = pEntry->intUseableDataLength;
  // Evaluated after the subtype has changed, because SquashApplies looks at the entry's kind.
  chkbxSquash->setEnabled(SquashApplies(*pEntry));
  EnableBulkButtons(lDFS);
  RefreshGridRow(intCurrentRow);
  UpdateSpaceTotals();
}

void TfrmAddFile::chkbxSquashClick(bool lChecked) {
  TRZelto_RawCatalogueEntry* pEntry = CurrentEntry();
  if (FlLoading || FlImporting || !pEntry) return;
  zelto::SetSquashed(*pEntry, lChecked);
  RefreshGridRow(intCurrentRow);
  UpdateSpaceTotals();
}

void TfrmAddFile::btnSquashAllClick() {
  if (FlImporting) return;
  if (FrMessages.Show(TMsgKind::Confirmation, TMsgButtons::YesNo, "Squash all DFS objects?") == TMsgAnswer::Yes)
    SetSquashForAll(true);
}

void TfrmAddFile::btnExpandAllClick() {
  if (FlImporting) return;
  if (FrMessages.Show(TMsgKind::Confirmation, TMsgButtons::YesNo, "Expand all DFS objects?") == TMsgAnswer::Yes)
    SetSquashForAll(false);
}

// Disabling the widgets covers mouse and keyboard use of them, while the flag covers what does not
// pass through them, such as Escape, closing and drops. Disabling the details group keeps its
// children's own settings, so a Squash box that was off stays off when the group is enabled again.
void TfrmAddFile::LockForImport(bool lLocked) {
  FlImporting = lLocked;
  for (QWidget* pWidget :
       {static_cast<QWidget*>(btbtnOK), static_cast<QWidget*>(btbtnCancel), static_cast<QWidget*>(strnggrdObjects),
        static_cast<QWidget*>(grpbxDetails), static_cast<QWidget*>(btnSquashAll), static_cast<QWidget*>(btnExpandAll)})
    pWidget->setEnabled(!lLocked);
  mnuAddFile->setEnabled(!lLocked);
  setAcceptDrops(!lLocked);
}

// Checks and stores the row on display, then looks for the first other entry without a name and,
// if there is one, shows it and stays open. Only a list that passes is imported. Restored entries
// may be nameless.
void TfrmAddFile::btbtnOKClick() {
  if (FlImporting || FaAddList.empty()) return;
  if (!CheckObjectName()) return;
  StoreRow(intCurrentRow);
  // Every row needs a name, not only the one on display.
  for (std::size_t i = 0; i < FaAddList.size(); ++i) {
    if (!zelto::EntryNameView(FaAddList[i].rZeltoCatEntry).empty() || FaAddList[i].lProcessTransparent) continue;
    intCurrentRow = -1;  // stored above: no second name check
    ShowRow(static_cast<int>(i));
    // The box has just been loaded with the empty name, so this call brings up the message and
    // moves the focus there.
    CheckObjectName();
    return;
  }
  LockForImport(true);
  // The list and the result stay untouched by the dialog's handlers during this call because of
  // the lock around it. The dialog closes with accept whatever the outcome, so the opener has to
  // look at ImportResult.
  FrImportResult = zelto::ImportObjects(FobjZelto, FaAddList, FrSettings, FrMessages, FrProgress);
  LockForImport(false);
  accept();
}

void TfrmAddFile::reject() {
  // Escape and Cancel do nothing while the import runs.
  if (FlImporting) return;
  QDialog::reject();
}

void TfrmAddFile::closeEvent(QCloseEvent* pEvent) {
  // Closing by way of the window system arrives here and not through the Cancel button, so it
  // needs its own test.
  if (FlImporting) {
    pEvent->ignore();
    return;
  }
  QDialog::closeEvent(pEvent);
}

// Shared by the enter, move and drop events, so that the answer during a drag matches what a drop
// would do. A drag without local files, or one during the import, is refused.
bool TfrmAddFile::TakeFileDrop(QDropEvent* pEvent) {
  if (FlImporting || DroppedLocalFiles(pEvent->mimeData()).isEmpty()) {
    pEvent->ignore();
    return false;
  }
  // Always a copy: a move would tell the file manager to delete its files.
  pEvent->setDropAction(Qt::CopyAction);
  pEvent->accept();
  return true;
}

// Qt sends move and drop events only to a widget that accepted the enter event, so the decision
// has to be made here already.
void TfrmAddFile::dragEnterEvent(QDragEnterEvent* pEvent) { TakeFileDrop(pEvent); }

void TfrmAddFile::dragMoveEvent(QDragMoveEvent* pEvent) { TakeFileDrop(pEvent); }

void TfrmAddFile::dropEvent(QDropEvent* pEvent) {
  if (TakeFileDrop(pEvent)) AddDroppedPaths(DroppedLocalFiles(pEvent->mimeData()));
}

bool TfrmAddFile::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // Only key releases on the grid are handled. Returning true ends the event here, and other
  // events go on to QDialog.
  if (pWatched == strnggrdObjects && pEvent->type() == QEvent::KeyRelease && !FlImporting) {
    const int intKey = static_cast<QKeyEvent*>(pEvent)->key();
    if (intKey == Qt::Key_Insert) {
      AddFileByDialog();
      return true;
    }
    if (intKey == Qt::Key_Delete) {
      RemoveRow(intCurrentRow);
      UpdateSpaceTotals();
      return true;
    }
  }
  return QDialog::eventFilter(pWatched, pEvent);
}
