#pragma once
// The rules of the object menu: which commands it offers, under which captions and
// with which availability, for the node it opens on and the size of the selection.

#include <QString>
#include <cstdint>

#include "core/card/ZeltoRecords.h"

struct TRObjectMenuInput {
  const TRZelto_CatalogueEntry* pEntry = nullptr;  // the current node's entry, if any
  bool lCurrentIsRoot = false;
  bool lCurrentIsDeletedGroup = false;  // the node at absolute index 1
  int intSelectionCount = 0;
  bool lAtLeastTwoNodes = false;
  bool lDeletedGroupHasChildren = false;
  bool lEmulatorPathSet = false;
};

// A command as the menu shows it. A rule that does not touch a command leaves it as
// it was: lSetVisible, lSetEnabled and lSetCaption say which parts the rules decided.
struct TRMenuCommandState {
  bool lSetVisible = false;
  bool lVisible = false;
  bool lSetEnabled = false;
  bool lEnabled = false;
  bool lSetCaption = false;
  QString strCaption;

  void Show(bool lShown) {
    lSetVisible = true;
    lVisible = lShown;
  }
  void Enable(bool lOn) {
    lSetEnabled = true;
    lEnabled = lOn;
  }
  void Caption(const QString& str) {
    lSetCaption = true;
    strCaption = str;
  }
};

struct TRObjectMenuState {
  TRMenuCommandState rAddObjects, rSaveObject, rDeleteObjects, rRemoveDeletedItem, rRemoveDeletedAction, rFormatItem,
      rSquashDisc, rExpandDisc, rOpenInEmulator;
};

TRObjectMenuState ObjectMenuState(const TRObjectMenuInput& rInput);
