#pragma once
// The card check: every problem found in the header, the catalogue and the
// objects' header blocks, as a list that the zelto command and the window both
// show. Reading only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TProgress;
class TZelto;

enum class TFindingSeverity { Error, Note };

struct TRCheckFinding {
  TFindingSeverity severity = TFindingSeverity::Error;
  std::string strKind;           // a stable code: "signature", "count", "free-pointer", "order", ...
  std::int64_t intEntry = -1;    // the catalogue entry (or slot) it concerns, -1 for none
  std::int64_t intAddress = -1;  // the card address it concerns, -1 for none
  std::string strMessage;        // one sentence, as shown to the user
};

struct TRCheckReport {
  std::vector<TRCheckFinding> aFindings;
  bool lCancelled = false;  // stopped by the user: the findings cover part of the card only
  std::size_t intErrors() const;
  std::size_t intNotes() const { return aFindings.size() - intErrors(); }
};

// Checks the card the store has loaded (any state; a card that could not be
// read or holds no catalogue yields one finding that says so).
TRCheckReport CheckCard(TZelto& rZelto);
// The same, telling rProgress how many entries are done; the header blocks and
// disc catalogues of a full card take minutes to read. A Cancel seen there ends
// the check with lCancelled set.
TRCheckReport CheckCard(TZelto& rZelto, TProgress& rProgress);

namespace zelto {
// "entry K ("NAME")" as the findings name an entry.
std::string EntryLabel(std::size_t k, const std::string& strName);
// "0x" and eight hex digits.
std::string CardAddressText(std::int64_t intAddress);
}  // namespace zelto
