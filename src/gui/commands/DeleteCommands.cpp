// Delete and Remove Deleted objects of TObjectCommands.

#include <algorithm>

#include "core/card/ZeltoObjects.h"
#include "gui/commands/ObjectCommands.h"
#include "gui/shell/CoreText.h"
#include "gui/view/ObjectTree.h"

namespace {

std::string DeleteQuestion(const TMyTreeNode& rNode, std::size_t intSelected, bool lMove) {
  const std::string strWhere = lMove ? " will be moved to 'Deleted objects'." : " will be deleted permanently.";
  const std::string strMany = lMove ? "Do you want to move these objects?" : "Do you want to delete these objects?";
  if (intSelected != 1) return "The selected objects" + strWhere + "\n\n" + strMany;
  if (rNode.Data())
    return "The object '" + zelto::EntryName(*rNode.Data()) + "'" + strWhere + "\n\n" +
           (lMove ? "Do you want to move this object?" : "Do you want to delete this object?");
  return "All items in the subtree of '" + ToLatin1(rNode.Text()) + "'" + strWhere + "\n\n" + strMany;
}

}  // namespace

void TObjectCommands::actnDeleteObjectsExecute() {
  TObjectTree& rTree = FrHost.ObjectTree();
  TExplorerContext& rContext = FrHost.Context();
  if (!rContext.Zelto().lValidZelto()) return;
  const std::vector<TMyTreeNode*> aSelected = rTree.SelectedNodes();
  // With one node selected the question names that node (the focused node may lie
  // elsewhere after a Ctrl+click took it out of the selection).
  const TMyTreeNode* pAsked = aSelected.size() == 1 ? aSelected.front() : rTree.CurrentNode();
  if (aSelected.empty() || !pAsked) return;
  // The root, the "Deleted objects" group or a deleted object alone: nothing to do.
  if (aSelected.size() == 1 && pAsked->ZeltoObjectType() == zelto::kTypeDeleted) return;
  // One refusal before the question, not one per object.
  if (!rContext.Zelto().CheckWritable()) return;
  const bool lMove = rContext.objSettings.lUseDeletedObjects();
  TUserMessages& rMessages = rContext.Messages();
  const std::string strQuestion = DeleteQuestion(*pAsked, aSelected.size(), lMove);
  // Deleting for good cannot be undone: Enter answers No.
  const TMsgAnswer answer = lMove ? rMessages.Show(TMsgKind::Confirmation, TMsgButtons::YesNo, strQuestion)
                                  : rMessages.AskCarefully(strQuestion);
  if (answer != TMsgAnswer::Yes) return;

  TZelto& rZelto = FrHost.Context().Zelto();
  // Moving rewrites each object's header block: the volume stays open for all of them.
  rZelto.StartBulktransfer();
  {
    // Thousands of nodes may go: the tree changes out of the view, in one piece.
    const TObjectTree::TBulkChange bulk(rTree);
    FaLiveEntries.clear();
    FaLiveEntries.insert(rZelto.aCatalogue().begin(), rZelto.aCatalogue().end());
    for (TMyTreeNode* pNode : aSelected) DeleteNodeObjects(pNode);
    FaLiveEntries.clear();
    rTree.TidyTreeNodes();
  }
  rZelto.StopBulktransfer();
  FrHost.ShowCurrentNode();
}

void TObjectCommands::DeleteNodeObjects(TMyTreeNode* pNode) {
  const PRZelto_CatalogueEntry pEntry = pNode->Data();
  if (!pEntry) {
    const int intChildren = pNode->childCount();
    for (int i = 0; i < intChildren; ++i) DeleteNodeObjects(pNode->ChildNode(i));
    return;
  }
  TZelto& rZelto = FrHost.Context().Zelto();
  const auto& aCatalogue = rZelto.aCatalogue();
  const bool lInCatalogue = FaLiveEntries.empty()
                                ? std::find(aCatalogue.begin(), aCatalogue.end(), pEntry) != aCatalogue.end()
                                : FaLiveEntries.count(pEntry) > 0;
  if (lInCatalogue) {
    if (FrHost.Context().objSettings.lUseDeletedObjects()) {
      // A failed header rewrite has been reported and changed nothing: the node stays.
      if (!zelto::MoveObjectToDeleted(rZelto, pEntry)) return;
      TObjectTree& rTree = FrHost.ObjectTree();
      rTree.AddObjectToTree(rTree.KindGroup(TObjectTree::kDeletedObjects), pEntry);
    } else if (!zelto::RemoveObject(rZelto, pEntry)) {
      return;
    } else {
      FaLiveEntries.erase(pEntry);
    }
  }
  // The node no longer shows an object; tidying removes it unless it holds others.
  pNode->SetData(nullptr);
  pNode->SetZeltoObjectType(zelto::kTypeDeleted);
}

void TObjectCommands::actnRemoveDeletedObjectsExecute() {
  TObjectTree& rTree = FrHost.ObjectTree();
  TZelto& rZelto = FrHost.Context().Zelto();
  if (!rZelto.CheckWritable()) return;
  // The nodes go first, so that none points at a freed entry.
  if (TMyTreeNode* pDeletedGroup = rTree.KindGroup(TObjectTree::kDeletedObjects)) {
    const TObjectTree::TBulkChange bulk(rTree);
    qDeleteAll(pDeletedGroup->takeChildren());
  }
  zelto::RemoveDeletedObjects(rZelto);  // the card was found writable: nothing refuses
  rTree.TidyTreeNodes();
  FrHost.ShowCurrentNode();
}
