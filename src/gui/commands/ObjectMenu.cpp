/*
 * Turns the node the menu opens on and the size of the selection into show, enable and caption
 * decisions for each command, without touching a menu itself. The tree-wide commands are settled
 * first; a node without an entry then hides the object commands and returns early. With an entry,
 * its type and subtype decide the rest, and later calls override earlier ones.
 */
#include "gui/commands/ObjectMenu.h"

TRObjectMenuState ObjectMenuState(const TRObjectMenuInput& r) {
  TRObjectMenuState s;
  const TRZelto_CatalogueEntry* pEntry = r.pEntry;
  // The object menu's own items; the Tools menu keeps showing its commands.
  s.rFormatItem.Show(r.lCurrentIsRoot);
  s.rRemoveDeletedItem.Show(pEntry ? pEntry->intObjectMaintype == zelto::kTypeDeleted
                                   : r.lCurrentIsRoot || r.lCurrentIsDeletedGroup);
  if (!r.lAtLeastTwoNodes) {
    s.rRemoveDeletedAction.Enable(false);
    s.rAddObjects.Show(false);
  } else {
    s.rAddObjects.Show(true);
    s.rRemoveDeletedAction.Enable(r.lDeletedGroupHasChildren);
  }

  if (!pEntry) {
    for (TRMenuCommandState* p :
         {&s.rDeleteObjects, &s.rSaveObject, &s.rSquashDisc, &s.rExpandDisc, &s.rOpenInEmulator})
      p->Show(false);
    return s;
  }

  s.rAddObjects.Show(true);
  const bool lMany = r.intSelectionCount >= 2;
  s.rSquashDisc.Caption(lMany ? QStringLiteral("Squash discs") : QStringLiteral("Squash disc"));
  s.rExpandDisc.Caption(lMany ? QStringLiteral("Expand discs") : QStringLiteral("Expand disc"));
  s.rDeleteObjects.Caption(lMany ? QStringLiteral("Delete objects...") : QStringLiteral("Delete object..."));
  s.rSaveObject.Caption(lMany ? QStringLiteral("Save objects...") : QStringLiteral("Save object..."));

  const bool lDeleted = pEntry->intObjectMaintype == zelto::kTypeDeleted;
  const bool lImage = pEntry->intObjectMaintype == zelto::kTypeImage;
  const bool lDFS = lImage && pEntry->intObjectSubtype == zelto::kImageDFS;
  s.rDeleteObjects.Show(!lDeleted);
  s.rSaveObject.Show(true);
  s.rSquashDisc.Show(lDFS);
  s.rExpandDisc.Show(lDFS);
  if (lDFS) {
    // A size that is a whole multiple of a side, 0 included, counts as full and can only be
    // squashed; a remainder means it can only be expanded. With two or more selected both stay
    // enabled, as the other discs may differ from this one.
    const bool lFull = pEntry->intSizeInBytes % zelto::kDFSSideSize == 0;
    s.rSquashDisc.Enable(lFull || lMany);
    s.rExpandDisc.Enable(!lFull || lMany);
  }
  s.rOpenInEmulator.Show(lImage && !lMany);
  if (lImage) s.rOpenInEmulator.Enable(r.lEmulatorPathSet);
  return s;
}
