#pragma once
// The node every catalogue starts with: the root "Katalog" at level 0, as the
// document makes it before a read or a load.

#include "model/catalogue.h"

namespace bench {

inline CSet* AddRoot(CSetCtrl& c) {
    CSet* root = c.AppendNodeCopy(nullptr, nullptr);
    root->m_nType = NODE_ROOT;
    root->m_strName = "Katalog";
    return root;
}

}  // namespace bench
