/*
 * Builds memory cards and opens the main window on them. Cards are filled through short-lived
 * stores of their own, so the window later reads only what reached the shared TMemoryCard. The
 * fixture then hands the window its fakes through Services(), and Create() or Open() has to run
 * before Main(), Node() or TreeLines(), which use pMain.
 */
#include "support/GuiFixture.h"

#include <QCoreApplication>
#include <QDir>

#include "core/card/Zelto.h"
#include "core/commands/DemoCard.h"
#include "core/settings/Settings.h"
#include "gui/view/ObjectTree.h"

// Byte i is i * 7 plus the name's length, modulo 256: "BACK" gives 4, 11, 18 and so on, reaching 0
// at i = 36. Names of equal length get the same pattern.
TRTestObject TestObject(std::uint8_t intMain, std::uint8_t intSub, const std::string& strName, std::uint32_t intSize) {
  TRTestObject r{intMain, intSub, strName, std::vector<std::uint8_t>(intSize)};
  for (std::size_t i = 0; i < r.aData.size(); ++i) r.aData[i] = static_cast<std::uint8_t>(i * 7 + strName.size());
  return r;
}

TTestCard::TTestCard(std::size_t intSize) : pCard(std::make_shared<TMemoryCard>(intSize)) {}

namespace {

// The final flush matters because the store caches its writes and is destroyed on return.
template <typename TFill>
void FormatAndFill(const std::shared_ptr<TMemoryCard>& pCard, TFill fnFill) {
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  TZelto objZelto(rSettings, rMessages, MemoryDeviceFactory(pCard));
  objZelto.Initialize(262144, "memcard");
  objZelto.FormatMMC();
  fnFill(objZelto);
  objZelto.FlushMMCDevice(true);
}

}  // namespace

bool AddTestObject(TZelto& rZelto, const TRTestObject& rObject) {
  TRZelto_CatalogueEntry rEntry{};
  rEntry.intObjectMaintype = rObject.intMain;
  rEntry.intObjectSubtype = rObject.intSub;
  rEntry.intSizeInBytes = static_cast<std::uint32_t>(rObject.aData.size());
  zelto::SetEntryName(rEntry, rObject.strName);
  return rZelto.AddObjectToZelto(&rEntry, rObject.aData.data(), false);
}

// Does not format, so the objects already on the card stay.
void AddBehindTheWindow(const std::shared_ptr<TMemoryCard>& pCard, const TRTestObject& rObject) {
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  TZelto objZelto(rSettings, rMessages, MemoryDeviceFactory(pCard));
  objZelto.Initialize(262144, "memcard");
  AddTestObject(objZelto, rObject);
}

void TTestCard::Format(const std::vector<TRTestObject>& aObjects) {
  FormatAndFill(pCard, [&aObjects](TZelto& rZelto) {
    for (const TRTestObject& r : aObjects) AddTestObject(rZelto, r);
  });
}

void TTestCard::FormatDemo() {
  FormatAndFill(pCard, [](TZelto& rZelto) { zelto::FillDemoCard(rZelto); });
}

QString TestExeFolder() {
  const QString strImgs = qEnvironmentVariable("ZELTO_IMGS_DIR");
  // The variable names the imgs folder itself, so its parent is returned: callers append "imgs"
  // again.
  if (!strImgs.isEmpty()) return QDir(strImgs).absoluteFilePath(QStringLiteral(".."));
  return QCoreApplication::applicationDirPath();
}

TGuiFixture::TGuiFixture(std::shared_ptr<TMemoryCard> pTheCard) : pCard(std::move(pTheCard)) {
  rKey.SetText("MMCDrive", "memcard");
}

// Members are destroyed in reverse order, so pMain, declared last, goes before the key, messages
// and progress it points to.
TGuiFixture::~TGuiFixture() = default;

TRMainWindowServices TGuiFixture::Services() {
  TRMainWindowServices services;
  services.pMessages = pMessages ? pMessages : &rMessages;
  services.pSettingsKey = &rKey;
  services.fnDeviceFactory = MemoryDeviceFactory(pCard);
  services.strExeFolder = TestExeFolder();
  services.fnExit = [] {};
  return services;
}

TfrmMain& TGuiFixture::Create() {
  pMain = std::make_unique<TfrmMain>(Services());
  // Set before the first showing, so that the progress of that showing is recorded too.
  pMain->SetProgress(&rProgress);
  return *pMain;
}

TfrmMain& TGuiFixture::Open() {
  Create().show();
  return *pMain;
}

TMyTreeNode* TGuiFixture::Node(const QStringList& aPath) const {
  TMyTreeNode* pNode = Control<TObjectTree>(*pMain, "treevwObjects")->RootNode();
  for (const QString& strText : aPath) {
    TMyTreeNode* pNext = nullptr;
    for (int i = 0; pNode && i < pNode->childCount() && !pNext; ++i)
      if (pNode->ChildNode(i)->Text() == strText) pNext = pNode->ChildNode(i);
    // A text that is not found makes pNode null, and the remaining steps keep it null. An empty
    // path gives the root.
    pNode = pNext;
  }
  return pNode;
}

namespace {

void Lines(const TMyTreeNode* pNode, int intDepth, QStringList& aLines) {
  for (int i = 0; i < pNode->childCount(); ++i) {
    const TMyTreeNode* pChild = pNode->ChildNode(i);
    // Depth 0 is the root's children, so "Tools" has no indent and "BACK" below it gets two
    // spaces.
    aLines.append(QString(intDepth * 2, QLatin1Char(' ')) + pChild->Text());
    Lines(pChild, intDepth + 1, aLines);
  }
}

}  // namespace

QStringList TGuiFixture::TreeLines() const {
  QStringList aLines;
  if (const TMyTreeNode* pRoot = Control<TObjectTree>(*pMain, "treevwObjects")->RootNode()) Lines(pRoot, 0, aLines);
  return aLines;
}
