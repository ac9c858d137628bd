// The message after an import the user cancelled: how many of the list's objects were
// written, and which was the last.

#include <gtest/gtest.h>

#include <string>

#include "core/add/ImportObjects.h"
#include "core/card/ZeltoRecords.h"

namespace {

TAddList ListOf(int intCount) {
  TAddList aList(static_cast<std::size_t>(intCount));
  for (int i = 0; i < intCount; ++i) zelto::SetEntryName(aList[static_cast<std::size_t>(i)].rZeltoCatEntry, "OBJ" + std::to_string(i));
  return aList;
}

zelto::TImportResult Written(std::size_t intAdded, std::size_t intLast) {
  zelto::TImportResult r;
  r.intAdded = intAdded;
  r.intLastAdded = intLast;
  r.lCancelled = r.lStoppedEarly = true;
  return r;
}

}  // namespace

TEST(ImportCancelledText, CountsTheObjectsWrittenAndNamesTheLast) {
  struct TCase {
    int intListed;
    zelto::TImportResult rResult;
    const char* strSeparator;
    std::string strExpected;
  };
  const TCase aCases[] = {
      {6000, Written(3367, 3366), ",",
       "Adding was cancelled: 3,367 of 6,000 objects were written to the card.\nThe last one written was 'OBJ3366'."},
      {6000, Written(3367, 3366), ".",
       "Adding was cancelled: 3.367 of 6.000 objects were written to the card.\nThe last one written was 'OBJ3366'."},
      {3, Written(1, 0), ",",
       "Adding was cancelled: 1 of 3 objects was written to the card.\nThe last one written was 'OBJ0'."},
      // Skipped rows count for nothing: the last written need not be the last reached.
      {5, Written(2, 3), ",",
       "Adding was cancelled: 2 of 5 objects were written to the card.\nThe last one written was 'OBJ3'."},
      {4, Written(0, zelto::TImportResult::kNoneAdded), ",",
       "Adding was cancelled: none of the 4 objects was written to the card."},
  };
  for (const TCase& c : aCases)
    EXPECT_EQ(zelto::ImportCancelledText(c.rResult, ListOf(c.intListed), c.strSeparator), c.strExpected);
}
