#pragma once
// The main window on a card in memory, with scripted messages, a recording
// progress and a settings key in memory, so that no test blocks on a box.

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/MemorySettingsKey.h"
#include "fakes/FakeMessages.h"
#include "fakes/FakeProgress.h"
#include "fakes/MemoryBlockDevice.h"
#include "gui/shell/Main.h"

class TZelto;

// A control of the window by its object name, the name users and scripts rely on;
// a control that is missing, or of another class, ends the test run at once.
template <class T>
T* Control(const QObject& rWindow, const char* strName) {
  T* p = rWindow.findChild<T*>(QString::fromLatin1(strName));
  if (!p) qFatal("The window has no control named %s of the expected class", strName);
  return p;
}

class TMyTreeNode;

// An object for a test card: kind, name and data (the size is the data's).
struct TRTestObject {
  std::uint8_t intMain;
  std::uint8_t intSub;
  std::string strName;
  std::vector<std::uint8_t> aData;
};
// An object of intSize bytes of a simple pattern.
TRTestObject TestObject(std::uint8_t intMain, std::uint8_t intSub, const std::string& strName,
                        std::uint32_t intSize = 512);

// Adds the object through the store (its entry gets the object's kind, name and size).
bool AddTestObject(TZelto& rZelto, const TRTestObject& rObject);
// Adds the object to the card through a store of its own, as another program would.
void AddBehindTheWindow(const std::shared_ptr<TMemoryCard>& pCard, const TRTestObject& rObject);

// A card image in memory, formatted and filled through a store of its own.
struct TTestCard {
  explicit TTestCard(std::size_t intSize = 4 * 1024 * 1024);
  // Formats the card and adds the objects in order; everything reaches the card.
  void Format(const std::vector<TRTestObject>& aObjects = {});
  // Formats the card and fills it with the demo card's objects.
  void FormatDemo();
  std::shared_ptr<TMemoryCard> pCard;
};

// The folder beside which imgs/ lies (the test binaries sit beside the program).
QString TestExeFolder();

class TGuiFixture {
 public:
  // The window on the card (drive name "memcard"); values in the key before opening
  // change the settings.
  explicit TGuiFixture(std::shared_ptr<TMemoryCard> pCard);
  ~TGuiFixture();

  // What the window is given: the fake messages, the key, the card, the icons.
  TRMainWindowServices Services();
  // Creates the main window without showing it.
  TfrmMain& Create();
  // Creates the main window and runs its first showing (offscreen).
  TfrmMain& Open();
  TfrmMain& Main() { return *pMain; }

  // Nodes by their path of texts below the root ("Discs/tapes", "GAMES", "ELITE").
  TMyTreeNode* Node(const QStringList& aPath) const;
  // The tree below the root as indented text, one node a line ("  GAMES" ...).
  QStringList TreeLines() const;

  std::shared_ptr<TMemoryCard> pCard;
  TMemorySettingsKey rKey;
  TFakeMessages rMessages;
  // Messages the window shows instead of rMessages (real message boxes); set before Create.
  TUserMessages* pMessages = nullptr;
  TFakeProgress rProgress;
  std::unique_ptr<TfrmMain> pMain;
};
