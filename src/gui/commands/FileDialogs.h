#pragma once
// The file dialogs of the object commands, behind a small interface so that tests
// answer them without a window. Filters are written as label and pattern pairs, all
// separated by "|", with a filter index counted from 1.

#include <QString>
#include <QStringList>

class QWidget;

struct TRFileDialogSetup {
  QString strTitle;
  QString strFilter;       // "Objects (*.bin)|*.BIN|All files (*.*)|*.*"
  int intFilterIndex = 1;  // the pair chosen at first, counted from 1
  QString strDefaultExt;   // added to a name typed without one; empty: none
  QString strFileName;     // the proposed file name
};

class TFileDialogs {
 public:
  virtual ~TFileDialogs() = default;
  // A file to write: asks before an existing file is replaced, wants an existing
  // folder. The chosen path, or an empty text when the user cancelled.
  virtual QString SaveFileName(const TRFileDialogSetup& rSetup) = 0;
  // An existing file to read, in an existing folder; empty when the user cancelled.
  virtual QString OpenFileName(const TRFileDialogSetup& rSetup) {
    (void)rSetup;
    return {};
  }
  // Existing files to read, in one folder; none when the user cancelled.
  virtual QStringList OpenFileNames(const TRFileDialogSetup& rSetup) {
    (void)rSetup;
    return {};
  }
  // An existing folder (the title and proposed folder of the setup); empty when cancelled.
  virtual QString FolderName(const TRFileDialogSetup& rSetup) {
    (void)rSetup;
    return {};
  }
};

// The filter pairs as Qt name filters ("Objects (*.bin)", "All files (*)"), in order.
QStringList QtNameFilters(const QString& strFilter);

// The path with the extension of the chosen Qt name filter ("DFS (*.SSD)" gives
// ".ssd") unless it already ends in it: a dotted object name such as GAMES.ELITE
// would otherwise count as having an extension. Filters for every file add nothing.
QString WithFilterExtension(const QString& strPath, const QString& strNameFilter);

// The path ending in "." + strExt, compared without case (ELITE.SSD keeps its name);
// an empty extension or path adds nothing.
QString WithExtension(const QString& strPath, const QString& strExt);

class TQtFileDialogs final : public TFileDialogs {
 public:
  explicit TQtFileDialogs(QWidget* pParent) : FpParent(pParent) {}
  QString SaveFileName(const TRFileDialogSetup& rSetup) override;
  QString OpenFileName(const TRFileDialogSetup& rSetup) override;
  QStringList OpenFileNames(const TRFileDialogSetup& rSetup) override;
  QString FolderName(const TRFileDialogSetup& rSetup) override;

 private:
  QWidget* FpParent;
  QString FstrLastFolder;  // the dialog opens where it was last used
};
