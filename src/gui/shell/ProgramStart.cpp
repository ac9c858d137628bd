// zeltoexplorer: the desktop explorer of a Zelto card.
//
//   zeltoexplorer [DEVICE]                 the configured card drive, or DEVICE for this run
//   zeltoexplorer --demo-card IMAGE        IMAGE, made as the demo card first when it does not exist

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "core/card/DebugLog.h"
#include "core/card/DeviceAccessBroker.h"
#include "core/commands/DemoCard.h"
#include "core/settings/CandidateDrives.h"
#include "gui/shell/AboutSplash.h"
#include "gui/shell/InstalledFiles.h"
#include "gui/shell/Main.h"
#include "gui/shell/PleaseWait.h"
#include "gui/shell/QtUserMessages.h"
#include "gui/view/ObjectTree.h"
#ifdef _WIN32
#include "winsettings/RegistrySettingsKey.h"
#else
#include "qtsettings/QtSettingsKey.h"
#endif
#ifdef ZELTO_HAVE_UDISKS
#include "qtudisks/UDisksBroker.h"
#endif

namespace {

// Saves a picture of the main window with the tree opened and the first DFS disc
// selected, then ends the program (for documentation, and for checking the layout
// on a headless display).
void ScheduleScreenshot(TfrmMain& frmMain, const QString& strFile) {
  QTimer::singleShot(1500, &frmMain, [&frmMain, strFile] {
    TObjectTree& tree = *frmMain.findChild<TObjectTree*>(QStringLiteral("treevwObjects"));
    tree.expandAll();
    for (const PRZelto_CatalogueEntry pEntry : frmMain.objZelto().aCatalogue())
      if (zelto::IsDFSImage(*pEntry) && tree.SelectTreeNode(pEntry)) break;
    QTimer::singleShot(500, &frmMain, [&frmMain, strFile] {
      frmMain.grab().save(strFile);
      QCoreApplication::quit();
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZeltoExplorer"));
  QApplication::setOrganizationName(QStringLiteral("Orvan"));
  QApplication::setApplicationVersion(QStringLiteral(ZELTO_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The explorer of a Zelto card."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("device"),
                               QStringLiteral("A card device or card image to open instead of the configured drive."),
                               QStringLiteral("[DEVICE]"));
  const QCommandLineOption optDemo(QStringLiteral("demo-card"),
                                   QStringLiteral("Open IMAGE, making it the demo card first when it does not exist."),
                                   QStringLiteral("IMAGE"));
  QCommandLineOption optScreenshot(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the window."),
                                   QStringLiteral("FILE"));
  optScreenshot.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(optDemo);
  parser.addOption(optScreenshot);
  parser.process(app);

  const QString strExeFolder = ProgramFilesFolder(QCoreApplication::applicationDirPath());
  QApplication::setWindowIcon(ApplicationIcon(strExeFolder));
  // Lets a desktop match the window to the installed launcher and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(ZELTO_APP_ID));
  TQtUserMessages messages;

  std::string strDevice;
  if (!parser.positionalArguments().isEmpty())
    strDevice = QDir::toNativeSeparators(parser.positionalArguments().first()).toStdString();
  if (parser.isSet(optDemo)) {
    const QString strImage = parser.value(optDemo);
    if (!QFileInfo::exists(strImage) && !zelto::CreateDemoCard(strImage.toStdString(), messages)) return 1;
    strDevice = strImage.toStdString();
  }

  // The splash window first; under a debugger it stays hidden.
  TfrmSplash frmSplash(QDir(strExeFolder).filePath(QStringLiteral("imgs")));
  if (TDebugLog::DebuggerPresent()) {
    frmSplash.tmrCloseForm->stop();
  } else {
    frmSplash.show();
    frmSplash.repaint();
    QApplication::processEvents();
  }
  messages.SetHideBeforeShowing(&frmSplash);

  const std::unique_ptr<TSettingsKey> pKey = OpenApplicationSettingsKey();
  // Asked when the system refuses to open the card reader, and for the drive list.
  std::unique_ptr<TDeviceAccessBroker> pBroker;
#ifdef ZELTO_HAVE_UDISKS
  pBroker = std::make_unique<TUDisksBroker>();
#endif
  TRCandidateDrives rCandidates;
  TRMainWindowServices services;
  services.pMessages = &messages;
  services.fnDeviceFactory = PlatformBlockDeviceFactory(pBroker.get());
  services.pSettingsKey = pKey.get();
  services.fnPreselectedDrive = [&rCandidates] { return rCandidates.strPreselectedDrive(); };
  services.fnCandidateDrives = [&rCandidates] { return rCandidates; };
  services.strExeFolder = strExeFolder;
  services.strDriveOverride = strDevice;

  TfrmMain frmMain(services);
  messages.SetParent(&frmMain);
  // The candidate card drives are found once, at start-up, before the settings are read.
  // Probed without the broker, so that polkit does not ask before a drive is chosen.
  rCandidates = EnumeratePossibleMMCDrives(std::string(), OpenPlatformBlockDevice, pBroker.get());
  // It belongs to the main window, so it stands over it (and its boxes over it).
  TfrmWait frmWait(&frmMain);
  frmMain.SetProgress(&frmWait);
  frmMain.SetSplash(&frmSplash);
  QObject::connect(&frmMain, &TfrmMain::MainWindowReady, &frmSplash, [&frmSplash, &frmMain] {
    // The about window links to the home page the update check names.
    frmSplash.SetHomepage(QString::fromStdString(frmMain.objSettings().strHomepage()));
    frmSplash.SetMainWindowReady(true);
  });

  if (parser.isSet(optScreenshot)) ScheduleScreenshot(frmMain, parser.value(optScreenshot));
  frmMain.show();
  const int intResult = QApplication::exec();
  frmMain.SetProgress(nullptr);
  return intResult;
}
