#pragma once
// What the views decide, without a window: paging through the catalogue, the
// table-view toggle, the check-box click of the catalogue tree, the expand
// levels of the tree's context menu and the node-chain dump.

#include <ostream>

#include "model/TreeBinding.h"
#include "model/catalogue.h"

namespace viewrules {

// The right-pane view for a node type: root -> catalogue header (2), group
// -> group view (3), article -> article view (4); 0 for anything else.
int ViewIdForNodeType(int nType);

// PageDown (forward) and PageUp: the successor (predecessor) of the current
// node in list order, that is tree pre-order with groups and articles alike,
// becomes current and is returned. Null, with the current node unchanged,
// when there is no current node or it is the last (first) node.
CSet* StepCurrentNode(CSetCtrl& list, bool forward);

// F2: switches the table view on (returns VIEW_TABLE, which no view carries)
// or off (returns the detail view of the current node's type, the catalogue
// header view without a current node).
int ToggleTableView(bool& tableView, const CSet* current);

// A click on a node's check box: an unchecked node becomes checked, a checked
// one unchecked; a partly checked one alternates between the two, starting
// with checking, and that alternation (mixedToggle) is shared by all nodes. A
// group or the root passes its new mark to every node of its subtree (their
// items show it when tree is given). The node becomes current. The caller
// recomputes the marks of groups and root afterwards. False (nothing
// changed) for a null node or an empty catalogue.
bool ApplyCheckClick(CSetCtrl& list, CSet* node, int& mixedToggle, ITreeCtrl* tree);

// The tree context menu "Aufklappen bis": the depth a command sets (-1 for
// another id) and whether its entry carries the check mark at a depth.
int TreeLevelForCommand(int id);
bool IsTreeLevelChecked(int id, int level);

// "VERKETTUNG.TXT": the node chain with addresses, types, levels and names.
void WriteNodeChainDump(std::ostream& out, const CSetCtrl& list);

}  // namespace viewrules
