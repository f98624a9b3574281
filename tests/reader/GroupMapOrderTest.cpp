// The group maps hang thousands of articles into the same groups; the catalogue
// remembers where it hung the last one. Random catalogues built the way the
// reader builds them (groups, articles, then maps, with re-maps, duplicate ids,
// unknown groups, late articles and removals in between) must come out exactly
// as the literal walk over the whole list leaves them.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model/CatalogFixture.h"

using namespace fixture;

TEST(GroupMapOrder, RememberedPlacesMatchTheLiteralWalk) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        CSetCtrl c, ref;
        for (CSetCtrl* x : {&c, &ref}) Append(*x, {NODE_ROOT, 0, "", "", 1});

        // groups: parents mostly known already, some duplicates and unknown parents
        int nGroups = 3 + pick(10);
        for (int g = 0; g < nGroups; ++g) {
            std::string id = std::to_string(pick(4) == 0 ? pick(g + 1) : g);
            std::string parent = g == 0 || pick(6) == 0 ? std::to_string(20 + pick(3)) : std::to_string(pick(g));
            for (CSetCtrl* x : {&c, &ref}) {
                CSet* p = Append(*x, {NODE_GROUP, 1, id.c_str(), parent.c_str(), 1});
                if (x == &c) c.MoveNodeToGroup(p, parent.c_str());
                else WalkMoveNodeToGroup(ref, p, parent.c_str());
            }
        }
        int nArticles = 20 + pick(60);
        for (int a = 0; a < nArticles; ++a) {
            std::string pid = "a" + std::to_string(pick(nArticles + 5));
            for (CSetCtrl* x : {&c, &ref}) Append(*x, {NODE_ARTICLE, 1, pid.c_str(), "", 1});
        }
        ASSERT_EQ(Describe(c), Describe(ref)) << "seed " << seed;

        int nMaps = 40 + pick(120);
        for (int m = 0; m < nMaps; ++m) {
            std::string where = "seed " + std::to_string(seed) + " map " + std::to_string(m);
            int op = pick(20);
            if (op == 0) {
                std::string pid = "a" + std::to_string(pick(nArticles + 5));
                for (CSetCtrl* x : {&c, &ref}) Append(*x, {NODE_ARTICLE, 1, pid.c_str(), "", 1});
            } else if (op == 2) {
                // a group system after the articles: a further group, sometimes a
                // duplicate id, sometimes its own id only after it was hung
                std::string id = std::to_string(pick(nGroups + 2));
                std::string parent = std::to_string(pick(nGroups + 3));
                bool idLate = pick(3) == 0;
                for (CSetCtrl* x : {&c, &ref}) {
                    CSet* p = Append(*x, {NODE_GROUP, 1, idLate ? "" : id.c_str(), parent.c_str(), 1});
                    if (x == &c) c.MoveNodeToGroup(p, parent.c_str());
                    else WalkMoveNodeToGroup(ref, p, parent.c_str());
                    if (idLate) SetKey(p, id.c_str());
                }
            } else if (op == 1 && c.m_nCount > 2) {
                int i = 1 + pick(c.m_nCount - 1);
                c.RemoveNode(At(c, i));
                ref.RemoveNode(At(ref, i));
            } else {
                std::string pid = "a" + std::to_string(pick(nArticles + 5));
                // a few groups get most articles, as in real catalogues
                std::string id = pick(8) == 0 ? std::to_string(pick(nGroups + 2)) : std::to_string(pick(3));
                CSet* a = c.FindArticleByPid(pid.c_str());
                CSet* b = WalkFindPid(ref, pid.c_str());
                ASSERT_EQ(a ? IndexOf(c, a) : -1, b ? IndexOf(ref, b) : -1) << where;
                if (a) {
                    a->m_strParentId = id.c_str();
                    b->m_strParentId = id.c_str();
                    ASSERT_EQ(c.MoveNodeToGroup(a, id.c_str()), WalkMoveNodeToGroup(ref, b, id.c_str())) << where;
                }
            }
            ASSERT_EQ(Describe(c), Describe(ref)) << where;
        }
    }
}
