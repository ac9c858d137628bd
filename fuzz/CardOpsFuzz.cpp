// Card changes on a damaged or sound card. The input first overwrites bytes of the
// header and catalogue of a small card that holds a few objects, then names the
// changes to make. The store must not crash; on a card it reports damaged (or does
// not load) it must not change a single byte; on any other card it must judge the
// damage as the independent checker does and leave the card sound after a flush,
// every object with its bytes.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "FuzzCheck.h"
#include "ReusedCard.h"
#include "core/card/Zelto.h"
#include "core/commands/SquashExpand.h"
#include "fakes/CardChecker.h"
#include "fakes/CardObjects.h"
#include "fakes/FakeMessages.h"
#include "fakes/FakeProgress.h"
#include "fakes/MemoryBlockDevice.h"

namespace {

using cardobjects::TBytes;

constexpr std::size_t kCardSize = 256 * 1024;
constexpr std::uint32_t kCache = 16384;
constexpr int kMaxChanges = 48;

class TInput {
 public:
  TInput(const std::uint8_t* p, std::size_t n) : FpData(p), FintSize(n) {}
  bool lEmpty() const { return FintAt >= FintSize; }
  std::uint8_t Byte() { return FintAt < FintSize ? FpData[FintAt++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint32_t Long() { return Word() | std::uint32_t{Word()} << 16; }

 private:
  const std::uint8_t* FpData;
  std::size_t FintSize;
  std::size_t FintAt = 0;
};

// The sound card every input starts from: a tool, two DFS discs, a tape, a file
// system ROM and a deleted object.
const TBytes& BaseCard() {
  static const TBytes aCard = [] {
    auto pCard = std::make_shared<TMemoryCard>(kCardSize);
    TZeltoExplorerSettings rSettings;
    TFakeMessages rMessages;
    TZelto z(rSettings, rMessages, MemoryDeviceFactory(pCard));
    z.Initialize(kCache, "fuzzcard");
    FUZZ_CHECK(z.FormatMMC());
    std::mt19937 rng(1);
    const auto Add = [&](std::uint8_t intMain, std::uint8_t intSub, const char* pName, const TBytes& a) {
      TRZelto_CatalogueEntry e{};
      e.intObjectMaintype = intMain;
      e.intObjectSubtype = intSub;
      e.intSizeInBytes = static_cast<std::uint32_t>(a.size());
      zelto::SetEntryName(e, pName);
      FUZZ_CHECK(z.AddObjectToZelto(&e, a.data(), false));
    };
    Add(2, 0, "Tool", cardobjects::RandomBytes(rng, 3000));
    Add(3, 1, "Elite", cardobjects::MakeDisc(rng, 40, 20));
    Add(3, 1, "Repton", cardobjects::MakeDisc(rng, 12, 6));
    Add(3, 3, "Tape", cardobjects::RandomBytes(rng, 2000));
    Add(1, 5, "Rom", cardobjects::RandomBytes(rng, 1000));
    Add(2, 0, "Old", cardobjects::RandomBytes(rng, 700));
    TRZelto_CatalogueEntry r = *z.aCatalogue().back();
    r.intObjectMaintype = zelto::kTypeDeleted;
    FUZZ_CHECK(z.UpdateCatEntry(z.aCatalogue().back(), &r));
    FUZZ_CHECK(z.FlushMMCDevice(true));
    FUZZ_CHECK(cardcheck::CheckCard(pCard->aDurable).empty());
    return pCard->aDurable;
  }();
  return aCard;
}

void PutLong(TBytes& a, std::size_t intAt, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) a[intAt + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Overwrites header and catalogue bytes as the input says.
void Damage(TInput& in, TBytes& a) {
  const int intPatches = in.Byte() % 6;
  for (int i = 0; i < intPatches; ++i) {
    switch (in.Byte() % 3) {
      case 0: {  // raw bytes
        const std::size_t intAt = in.Word() % (512 + 64 * 10);
        const int n = 1 + in.Byte() % 8;
        for (int j = 0; j < n; ++j) a[intAt + j] = in.Byte();
        break;
      }
      case 1: {  // an entry's address or size
        const std::size_t intEntry = 512 + 64 * (in.Byte() % 8);
        PutLong(a, intEntry + 4 + 4 * (in.Byte() % 2), in.Long());
        break;
      }
      default: {  // an entry moved by whole 256-byte steps
        const std::size_t intEntry = 512 + 64 * (in.Byte() % 8);
        const auto intDelta = static_cast<std::int16_t>(in.Word());
        PutLong(a, intEntry + 4, cardcheck::U32(a.data() + intEntry + 4) + static_cast<std::uint32_t>(intDelta * 256));
        break;
      }
    }
  }
}

// Damage the checker sees in a listed catalogue: an entry inside the catalogue area,
// one that reaches into the last 8192 bytes of the usable size (or past it), or two
// that overlap.
bool CheckerSeesDamage(const cardcheck::TCardListing& r, std::size_t intCardSize) {
  const std::int64_t intEnd = cardcheck::kHeader + cardcheck::kEntry * std::int64_t{r.intCount};
  std::vector<std::pair<std::int64_t, std::int64_t>> a;
  for (const auto& e : r.aEntries) {
    if (e.From() < intEnd || e.To() > cardcheck::UsableSize(intCardSize) - cardcheck::kSafety) return true;
    a.emplace_back(e.From(), e.To());
  }
  std::sort(a.begin(), a.end());
  for (std::size_t k = 1; k < a.size(); ++k)
    if (a[k].first < a[k - 1].second) return true;
  return false;
}

std::string Folded(std::string str) {
  for (char& c : str)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return str;
}

class TRun {
 public:
  TRun(TInput& in, const TBytes& aCard) : Fin(in), FaInput(aCard), FpCard(ReusedCard(aCard)) {
    const std::uint8_t intFlags = in.Byte();
    FrSettings.lPropertyReuseDeletedSpace = intFlags & 1;
    FrSettings.lPropertyRewriteObjectHeader = intFlags & 2;
    FrSettings.lPropertyUseDeletedObjects = intFlags & 4;
  }

  void Go() {
    Open();
    FlDamaged = !FpZelto->lValidZelto() || FpZelto->lCardDamaged() || FpZelto->lDamagedCatalogue();
    if (FpZelto->CardState() == TCardState::Zelto) {
      const bool lSeen = CheckerSeesDamage(cardcheck::ListCard(FaInput), FaInput.size());
      if (FpZelto->lCardDamaged() != lSeen) {
        std::fprintf(stderr, "the store says \"%s\"; the checker finds:\n%s", FpZelto->strDamageSummary().c_str(),
                     cardcheck::Joined(cardcheck::CheckCard(FaInput)).c_str());
      }
      FUZZ_CHECK(FpZelto->lCardDamaged() == lSeen);
    }
    // Damaged entries refuse every write, a format included, since intact objects on such
    // a card can still be saved; a catalogue that cannot be trusted takes no objects but
    // may be formatted away.
    if (FpZelto->lCardDamaged()) {
      FUZZ_CHECK(!FpZelto->lFormatAllowed());
      FUZZ_CHECK(!FpZelto->CheckWritable());
    }
    if (FpZelto->lDamagedCatalogue()) FUZZ_CHECK(!FpZelto->lValidZelto());
    if (!FlDamaged) TakeModel();
    for (int i = 0; i < kMaxChanges && !Fin.lEmpty(); ++i) {
      Change();
      if (FlDamaged) FUZZ_CHECK(FpCard->aVisible == FaInput && FpCard->aDurable == FaInput);
    }
    FpZelto->FlushMMCDevice(true);
    FpZelto.reset();
    if (FlDamaged) {
      FUZZ_CHECK(FpCard->aVisible == FaInput && FpCard->aDurable == FaInput);
    } else {
      CheckSound();
    }
  }

 private:
  void Open() {
    FpZelto.reset();
    FpZelto = std::make_unique<TZelto>(FrSettings, FrMessages, MemoryDeviceFactory(FpCard));
    FpZelto->Initialize(kCache, "fuzzcard");
  }

  // What the loaded card holds; each object keeps its bytes whatever is changed.
  void TakeModel() {
    const cardcheck::TCardListing r = cardcheck::ListCard(FaInput);
    std::set<std::string> aNames;
    for (const auto& e : r.aEntries) {
      FlModel = FlModel && aNames.insert(Folded(e.strName)).second;
      FaModel[e.strName] = TBytes(FaInput.begin() + e.intAddress, FaInput.begin() + e.To());
      if (!cardcheck::HeaderBlockIntact(FaInput.data() + e.From(), e, false))
        FaOddBlocks.insert({e.intAddress, e.intSize});
    }
  }

  bool NameIsFree(const std::string& strName) const {
    return std::none_of(FpZelto->aCatalogue().begin(), FpZelto->aCatalogue().end(),
                        [&](const auto* p) { return Folded(zelto::EntryName(*p)) == Folded(strName); });
  }

  PRZelto_CatalogueEntry Pick() {
    const auto& a = FpZelto->aCatalogue();
    const std::uint8_t k = Fin.Byte();
    return a.empty() ? nullptr : a[k % a.size()];
  }

  TBytes Data() {
    std::mt19937 rng(Fin.Byte());
    if (Fin.Byte() % 2) {
      const auto intSectors = static_cast<std::uint16_t>(4 + Fin.Byte() % 60);
      return cardobjects::MakeDisc(rng, intSectors, static_cast<std::uint16_t>(2 + Fin.Byte() % (intSectors - 2)));
    }
    return cardobjects::RandomBytes(rng, 1 + Fin.Word() % 30000);
  }

  void Change() {
    TZelto& z = *FpZelto;
    switch (Fin.Byte() % 13) {
      case 0: {  // a new object
        const std::string strName = "n" + std::to_string(FintNames++);
        const TBytes a = Data();
        auto e = Entry(static_cast<std::uint8_t>(1 + Fin.Byte() % 3), Fin.Byte() % 4, strName, a.size());
        if (NameIsFree(strName) && z.AddObjectToZelto(&e, a.data(), Fin.Byte() % 2))
          FaModel[strName] = cardobjects::Stored(a);
        break;
      }
      case 1: {  // new content by name
        const PRZelto_CatalogueEntry p = Pick();
        if (!p) break;
        const std::string strName = zelto::EntryName(*p);
        const TBytes a = Data();
        auto e = Entry(p->intObjectMaintype, p->intObjectSubtype, strName, a.size());
        if (z.AddObjectToZelto(&e, a.data(), true)) FaModel[strName] = cardobjects::Stored(a);
        break;
      }
      case 2: {  // new content for this entry
        const PRZelto_CatalogueEntry p = Pick();
        if (!p) break;
        const std::string strName = zelto::EntryName(*p);
        const TBytes a = Data();
        auto e = Entry(p->intObjectMaintype, p->intObjectSubtype, strName, a.size());
        if (z.ReplaceObject(p, &e, a.data())) FaModel[strName] = cardobjects::Stored(a);
        break;
      }
      case 3: {  // rename
        const PRZelto_CatalogueEntry p = Pick();
        const std::string strName = "r" + std::to_string(FintNames++);
        if (!p || !NameIsFree(strName)) break;
        const std::string strOld = zelto::EntryName(*p);
        TRZelto_CatalogueEntry r = *p;
        zelto::SetEntryName(r, strName);
        if (z.UpdateCatEntry(p, &r)) {
          FaModel[strName] = FaModel[strOld];
          FaModel.erase(strOld);
        }
        break;
      }
      case 4: {  // into "Deleted objects"
        const PRZelto_CatalogueEntry p = Pick();
        if (!p) break;
        TRZelto_CatalogueEntry r = *p;
        r.intObjectMaintype = zelto::kTypeDeleted;
        z.UpdateCatEntry(p, &r);
        break;
      }
      case 5: {  // for good
        const PRZelto_CatalogueEntry p = Pick();
        if (!p) break;
        const std::string strName = zelto::EntryName(*p);
        if (z.DeleteCatEntry(p)) FaModel.erase(strName);
        break;
      }
      case 6: {  // purge
        std::vector<PRZelto_CatalogueEntry> a;
        for (auto p : z.aCatalogue())
          if (p->intObjectMaintype == zelto::kTypeDeleted) a.push_back(p);
        for (auto p : a) {
          const std::string strName = zelto::EntryName(*p);
          if (z.DeleteCatEntry(p)) FaModel.erase(strName);
        }
        break;
      }
      case 7:
      case 8:
        Convert(Fin.Byte() % 2 ? TDiscConversion::Squash : TDiscConversion::Expand);
        break;
      case 9: {
        const bool lFlushed = z.FlushMMCDevice(true);
        FUZZ_CHECK(lFlushed || FlDamaged);
        break;
      }
      case 10:
        FrSettings.lPropertyReuseDeletedSpace = !FrSettings.lPropertyReuseDeletedSpace;
        FrSettings.lPropertyRewriteObjectHeader = Fin.Byte() % 2;
        break;
      case 11: {  // a fresh store: the card it left loads, sound
        z.FlushMMCDevice(true);
        Open();
        const bool lDamagedNow = !FpZelto->lValidZelto() || FpZelto->lCardDamaged() || FpZelto->lDamagedCatalogue();
        FUZZ_CHECK(lDamagedNow == FlDamaged);
        break;
      }
      default:
        if (FpZelto->lValidZelto() && Fin.Byte() % 4 == 0) {
          // A format is refused on a damaged card and empties a sound one.
          const bool lFormatted = z.FormatMMC();
          FUZZ_CHECK(!lFormatted || !FlDamaged);
          if (lFormatted) {
            FaModel.clear();
            FaOddBlocks.clear();
          }
        }
        break;
    }
  }

  void Convert(TDiscConversion conversion) {
    // As the window and the zelto command do: the conversion reads each object whole
    // before the store can refuse, which on a damaged entry can mean gigabytes.
    if (!FpZelto->CheckWritable()) return;
    std::vector<PRZelto_CatalogueEntry> aSelection;
    for (int i = 0; i < 2; ++i) {
      const PRZelto_CatalogueEntry p = Pick();
      if (p && std::find(aSelection.begin(), aSelection.end(), p) == aSelection.end()) aSelection.push_back(p);
    }
    std::vector<TBytes> aAfter;
    for (auto p : aSelection) {
      const auto it = FaModel.find(zelto::EntryName(*p));
      aAfter.push_back(it == FaModel.end() ? TBytes() : cardobjects::Converted(it->second, conversion));
    }
    TFakeProgress progress;
    const TRDiscConversionRun r = ConvertDiscObjects(*FpZelto, aSelection, conversion, progress, FrMessages);
    for (std::size_t i = 0; i < aSelection.size(); ++i)
      if (r.aOutcomes[i] == TDiscConversionOutcome::Converted) FaModel[zelto::EntryName(*aSelection[i])] = aAfter[i];
  }

  static TRZelto_CatalogueEntry Entry(std::uint8_t intMain, std::uint8_t intSub, const std::string& strName,
                                      std::size_t n) {
    TRZelto_CatalogueEntry e{};
    e.intObjectMaintype = intMain;
    e.intObjectSubtype = intSub;
    e.intSizeInBytes = static_cast<std::uint32_t>(n);
    zelto::SetEntryName(e, strName);
    return e;
  }

  // After the last flush: nothing unsynced, and a card the checker finds sound (or,
  // when nothing was written, the card as it came).
  void CheckSound() {
    FUZZ_CHECK(FpCard->aVisible == FpCard->aDurable);
    if (FpCard->aDurable == FaInput) return;
    cardcheck::TCheckOptions rOptions;
    if (FlModel) rOptions.pExpected = &FaModel;
    rOptions.fnIgnoreHeaderBlock = [this](const cardcheck::TCardEntry& e) {
      return FaOddBlocks.count({e.intAddress, e.intSize}) != 0;
    };
    const auto aProblems = cardcheck::CheckCard(FpCard->aDurable, rOptions);
    if (!aProblems.empty()) std::fprintf(stderr, "%s", cardcheck::Joined(aProblems).c_str());
    FUZZ_CHECK(aProblems.empty());
    Open();
    FUZZ_CHECK(FpZelto->lValidZelto() && !FpZelto->lCardDamaged());
    FUZZ_CHECK(cardobjects::StoreListing(*FpZelto) == cardobjects::CardListing(FpCard->aDurable));
    FpZelto.reset();
  }

  TInput& Fin;
  const TBytes& FaInput;
  std::shared_ptr<TMemoryCard> FpCard;
  TZeltoExplorerSettings FrSettings;
  TFakeMessages FrMessages;
  std::unique_ptr<TZelto> FpZelto;
  bool FlDamaged = false;
  bool FlModel = true;  // names are unique, so bytes can be checked by name
  cardcheck::TExpectedBytes FaModel;
  std::set<std::pair<std::uint32_t, std::uint32_t>> FaOddBlocks;  // loaded entries whose header blocks were not intact
  int FintNames = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t intSize) {
  TInput in(pData, intSize);
  static TBytes aCard;
  aCard = BaseCard();
  Damage(in, aCard);
  TRun(in, aCard).Go();
  return 0;
}
