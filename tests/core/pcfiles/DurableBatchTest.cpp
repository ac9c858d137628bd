/*
 * Checks a batch that holds finished files under passing names and gives them their final names
 * together on Commit. Each file is written through TNewPCFile beside its target and then added;
 * Commit names them in the order of adding, stops at the first failure and reports how many it
 * named. What was not named must vanish, after a failed commit or when the batch is destroyed.
 */
#include "core/pcfiles/DurableBatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/pcfiles/NewPCFile.h"
#include "fakes/TempFolder.h"

namespace {

std::string FileText(const std::filesystem::path& rPath) {
  // Binary mode keeps line ends as they are, so the text equals the bytes written.
  std::ifstream file(rPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Only direct entries count, so a folder with something inside is one.
std::size_t EntriesIn(const std::filesystem::path& rFolder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(rFolder), {}));
}

// Writes strText into a new file beside strFinal and hands it to the batch.
void AddFile(zelto::TDurableBatch& rBatch, const std::string& strFinal, const std::string& strText) {
  // This object ends with the function while the commit comes later, so Add has to take the file
  // over from it.
  zelto::TNewPCFile file;
  std::string strReason;
  ASSERT_TRUE(file.CreateBeside(strFinal, strReason)) << strReason;
  ASSERT_TRUE(file.Write(strText.data(), strText.size(), strReason)) << strReason;
  ASSERT_TRUE(rBatch.Add(file, strFinal, strText.size(), strReason)) << strReason;
}

class DurableBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so no test needs the check itself.
    if (!zelto::TDurableBatch::lAvailable()) GTEST_SKIP() << "this system names files one by one";
  }
  TTempFolder rFolder;
};

TEST_F(DurableBatchTest, NoFinalNameExistsBeforeTheCommitAndEachHoldsItsBytesAfterIt) {
  zelto::TDurableBatch rBatch;
  const std::string strA = (rFolder.Root() / "IMG00000.bin").string(),
                    strB = (rFolder.Root() / "IMG00001.bin").string();
  AddFile(rBatch, strA, "first");
  AddFile(rBatch, strB, "second!");
  EXPECT_EQ(rBatch.intPending(), 2u);
  // "first" has 5 bytes and "second!" has 7.
  EXPECT_EQ(rBatch.intPendingBytes(), 12u);
  EXPECT_FALSE(std::filesystem::exists(strA));
  EXPECT_FALSE(std::filesystem::exists(strB));

  std::string strFailed, strReason;
  EXPECT_EQ(rBatch.Commit(strFailed, strReason), 2u);
  EXPECT_EQ(strFailed, "");
  EXPECT_EQ(FileText(strA), "first");
  EXPECT_EQ(FileText(strB), "second!");
  EXPECT_EQ(EntriesIn(rFolder.Root()), 2u);  // no passing name is left
  EXPECT_EQ(rBatch.intPending(), 0u);
  EXPECT_EQ(rBatch.intPendingBytes(), 0u);
}

TEST_F(DurableBatchTest, ANameThatCannotBeGivenStopsTheCommitAndLeavesNoPassingFile) {
  zelto::TDurableBatch rBatch;
  const std::filesystem::path rBlocked = rFolder.Root() / "IMG00001.bin";
  std::filesystem::create_directories(rBlocked / "inside");  // a folder that is not empty takes no file's name
  AddFile(rBatch, (rFolder.Root() / "IMG00000.bin").string(), "kept");
  AddFile(rBatch, rBlocked.string(), "blocked");
  AddFile(rBatch, (rFolder.Root() / "IMG00002.bin").string(), "dropped");

  std::string strFailed, strReason;
  // The result counts files named before the failure. The blocked one is second in line, so the
  // first keeps its name and the third is never tried.
  EXPECT_EQ(rBatch.Commit(strFailed, strReason), 1u);
  EXPECT_EQ(strFailed, rBlocked.string());
  EXPECT_FALSE(strReason.empty());
  EXPECT_EQ(FileText(rFolder.Root() / "IMG00000.bin"), "kept");
  EXPECT_FALSE(std::filesystem::exists(rFolder.Root() / "IMG00002.bin"));
  EXPECT_EQ(EntriesIn(rFolder.Root()), 2u);  // IMG00000.bin and the folder
}

TEST_F(DurableBatchTest, DiscardRemovesWhatWasNotNamed) {
  {
    // The inner scope destroys the batch without a commit; that alone has to remove the passing
    // file.
    zelto::TDurableBatch rBatch;
    AddFile(rBatch, (rFolder.Root() / "IMG00000.bin").string(), "gone");
  }
  EXPECT_EQ(EntriesIn(rFolder.Root()), 0u);
}

}  // namespace
