/*
 * Decides view changes without a window: which right-pane view a node type gets, paging the
 * current node through the list, the table-view toggle, a check-box click that passes a group's or
 * the root's mark down its subtree, the depths of the tree's expand commands, and a text dump of
 * the node chain. The callers hold the table-view flag and the shared mixed-toggle value between
 * calls.
 */
#include "document/ViewRules.h"

#include "base/CommandIds.h"

namespace viewrules {

int ViewIdForNodeType(int nType) {
    switch (nType) {
    case NODE_ROOT: return VIEW_CATALOG;
    case NODE_GROUP: return VIEW_GROUP;
    case NODE_ARTICLE: return VIEW_ARTICLE;
    default: return 0;
    }
}

CSet* StepCurrentNode(CSetCtrl& list, bool forward) {
    CSet* current = list.Current();
    if (!current) return nullptr;
    CSet* next = forward ? current->Next() : current->Prev();
    if (!next) return nullptr;
    list.SetCurrent(next);
    return next;
}

int ToggleTableView(bool& tableView, const CSet* current) {
    if (!tableView) {
        tableView = true;
        return VIEW_TABLE;
    }
    tableView = false;
    if (!current) return VIEW_CATALOG;
    int id = ViewIdForNodeType(current->m_nType);
    // A node type without its own view falls back to the catalogue header view.
    return id ? id : VIEW_CATALOG;
}

bool ApplyCheckClick(CSetCtrl& list, CSet* node, int& mixedToggle, ITreeCtrl* tree) {
    if (!node || list.NodeCount() < 1) return false;
    int old = node->GetCheck();
    // A partly checked node (2) uses the shared toggle as its old mark: toggle 0 gives mark 1 and
    // sets the toggle to 1, so the next such click gives mark 0.
    if (old == 2) {
        old = mixedToggle;
        mixedToggle = mixedToggle ? 0 : 1;
    }
    int mark = old == 0 ? 1 : 0;
    node->SetCheck(mark);
    list.SetCurrent(node);
    if (node->m_nType == NODE_ROOT || node->m_nType == NODE_GROUP) {
        for (CSet& below : CSetCtrl::Subtree(node)) {
            below.SetCheck(mark);
            if (tree && below.m_hItem) tree->SetCheckState(below.m_hItem, mark);
        }
    }
    return true;
}

int TreeLevelForCommand(int id) {
    // The offset from ID_TREE_EXPAND_1 is the depth, so the first entry gives 0.
    if (id >= ID_TREE_EXPAND_1 && id <= ID_TREE_EXPAND_5) return id - ID_TREE_EXPAND_1;
    if (id == ID_TREE_EXPAND_ALL) return 8;
    return -1;
}

bool IsTreeLevelChecked(int id, int level) {
    // Expand-all carries the check for any depth beyond the numbered entries (above 4).
    if (id == ID_TREE_EXPAND_ALL) return level > 4;
    return TreeLevelForCommand(id) == level;
}

void WriteNodeChainDump(std::ostream& out, const CSetCtrl& list) {
    out << "first = " << static_cast<const void*>(list.Head()) << "\n\n";
    // Each node prints its own address beside its prev and next, so the links can be compared with
    // the neighbouring entries.
    for (CSet& node : list.Nodes()) {
        const CSet* p = &node;
        out << "this = " << static_cast<const void*>(p) << "\n";
        out << "prev = " << static_cast<const void*>(p->Prev()) << "\n";
        out << "typ  = " << p->m_nType << "\n";
        out << "lev  = " << p->GetLevel() << "\n";
        out << "name = " << p->m_strName.c_str() << "\n";
        out << "next = " << static_cast<const void*>(p->Next()) << "\n\n";
    }
    out << "last = " << static_cast<const void*>(list.Tail()) << "\n\n";
}

}  // namespace viewrules
