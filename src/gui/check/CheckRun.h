#pragma once
// What the check dialogs share: running a core step with frmWait up (refused while
// another operation runs), and asking where the card's first bytes are saved before
// a repair or a recovery writes the catalogue.

#include <QString>
#include <functional>
#include <string>

class TExplorerContext;
class TFileDialogs;

namespace zelto::gui {

// Runs fnStep between the progress's Start and Finish; with lCancellable the dialog
// shows a bar and Cancel, which fnStep sees through the progress. False, without
// running it, while another operation holds the progress.
bool RunWithProgress(TExplorerContext& rContext, const std::string& strText, const std::function<void()>& fnStep,
                     bool lCancellable = false);

// The folder a backup of the card's first bytes is proposed in: the card image's
// own folder, else the user's documents folder when there is one, else home.
QString BackupFolder(const std::string& strCardPath);

// The backup file, chosen in a save dialog that proposes a new name in BackupFolder;
// empty when the user cancelled.
QString AskBackupPath(TFileDialogs& rDialogs, const std::string& strCardPath);

}  // namespace zelto::gui
