// GUI benchmark (needs a display; run it under xvfb-run): the catalogue in the
// main window against the reader alone, in one run.
//
//   bench_gui [N=100000 | --file catalogue.xml] [--shape flat|deep|large] [--group M=50000]
//
// 1. The reader alone reads the file once (a fresh heap, as in a real open).
// 2. The main window loads the same file ("BMEcat laden": read, well-formedness
//    check, tree) until the tree is painted; the tree build with its first
//    paint is timed again on its own, and a click on the root's check box.
// 3. "Neue Arbeitsdatei": the resident size before the load, with the
//    catalogue, and after the catalogue was closed.
// The load also checks the file's well-formedness, a second pass over it: its
// time alone is printed beside the reader's.
// 4. A work file with one group of M articles opens collapsed; expanding that
//    group and painting it, then scrolling to its last article.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CProgressWnd.h"
#include "bench/CatalogRoot.h"
#include "bench/GenBmecat.h"
#include "bench/Measure.h"
#include "bench/SyntheticCatalog.h"
#include "bench/WxBench.h"
#include "document/CQuirvelDoc.h"
#include "document/DocCommands.h"
#include "model/WorkFile.h"
#include "model/catalogue.h"
#include "platform/Memory.h"
#include "platform/UiServices.h"
#include "platform/wx/WxServices.h"
#include "reader/CBMECatRead.h"
#include "views/CViewBaum.h"
#include "views/WxProgressBackend.h"

namespace {

using bench::Now;
using bench::Pump;
using bench::StatusKb;

double RssMb() { return StatusKb("VmRSS:") / 1024.0; }

// Until the frame has painted what changed.
void Show(CMainFrame* frame) {
    Pump();
    frame->Update();
    Pump();
}

double ReadAlone(const std::string& path, int* pArticles) {
    CSetCtrl catalog;
    bench::AddRoot(catalog);
    CString messages;
    double t0 = Now();
    {
        CBMECatRead reader;
        reader.ReadCatalog(CString(path), &catalog, &messages);
    }
    double t = Now() - t0;
    *pArticles = catalog.GetArticleCount();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int n = 100000, group = 50000;
    std::string path;
    auto shape = genbmecat::Shape::Flat;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--file") && i + 1 < argc) path = argv[++i];
        else if (!std::strcmp(argv[i], "--group") && i + 1 < argc) group = std::atoi(argv[++i]);
        else if (genbmecat::ShapeOption(argc, argv, i, &shape)) continue;
        else n = std::atoi(argv[i]);
    }

    // private folders: the bench must not touch the user's settings
    const std::string folder = bench::PrivateFolder("bench_gui");
    if (folder.empty()) return 1;

    if (path.empty()) {
        path = folder + "/catalogue.xml";
        if (!genbmecat::WriteCatalogue(path, n, genbmecat::Spelling::V2005, shape)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    std::printf("file: %s, %.1f MB\n", path.c_str(), double(st.st_size) / (1024.0 * 1024.0));

    // 1. the reader alone, before anything else has grown the heap
    int articles = 0;
    const double tRead = ReadAlone(path, &articles);
    memory::ReturnFreeMemory();
    std::printf("reader alone (one read):                 %7.3f s  (%d articles)\n", tRead, articles);
    {
        // the load's second pass over the file
        CString messages;
        bool wellFormed = false;
        double t0 = Now();
        CBMECatRead().CheckXmlSyntax(CString(path), &messages, &wellFormed);
        std::printf("well-formedness check alone:             %7.3f s\n", Now() - t0);
    }

    if (!bench::StartWx(argv[0], "bench_gui")) return 1;

    {
        MainWindowParts parts;
        parts.realTimers = false;  // the benchmark fires the timers itself
        if (!CreateMainWindow({}, parts)) {
            std::fprintf(stderr, "bench_gui: no main window\n");
            return 1;
        }
        CMainFrame* frame = parts.frame;
        CQuirvelDoc* doc = parts.doc.get();
        frame->Show();
        Show(frame);

        // 2. the load in the main window, until the tree is painted
        const double rssBefore = RssMb();
        double t0 = Now();
        doc->LoadBmecat(CString(path));
        Show(frame);
        const double tOpen = Now() - t0;
        t0 = Now();
        doc->InitialUpdateAllViews();
        Show(frame);
        const double tTree = Now() - t0;
        const double rssLoaded = RssMb();
        std::printf("main window: load until the tree shows:  %7.3f s  = %.2f x reader (goal <= 1.5)\n", tOpen,
                    tOpen / tRead);
        std::printf("  of it tree build and first paint:      %7.3f s  = %.2f x reader\n", tTree, tTree / tRead);
        // a click on the root's check box: every mark, the group states and the tree follow
        t0 = Now();
        frame->GetTreeView()->OnTreeCheckClick(WxTreeCtrlAdapter::ToId(doc->Catalogue().Head()->m_hItem));
        Show(frame);
        std::printf("  click on the root's check box:         %7.3f s  (status pane: %s)\n", Now() - t0,
                    doccommands::SelectionCountText(doc->EditCatalogue()).c_str());

        // 3. closing the catalogue
        doc->OnNewDocument();
        doc->InitialUpdateAllViews();
        Show(frame);
        const double rssClosed = RssMb();
        std::printf(
            "resident size: before the load %.0f MB, with the catalogue %.0f MB, after \"Neue Arbeitsdatei\" "
            "%.0f MB (%.0f MB given back)\n",
            rssBefore, rssLoaded, rssClosed, rssLoaded - rssClosed);

        // 4. one group of many articles, collapsed, expanded
        {
            CSetCtrl big;
            synth::Options opt;
            opt.articles = group;
            opt.topGroups = opt.subGroups = opt.leafGroups = 1;
            synth::BuildCatalog(big, opt);
            SaveWorkFileAs((folder + "/group.pmw").c_str(), big);
        }
        memory::ReturnFreeMemory();
        doc->Settings().treeLevel = 2;  // the leaf group (level 3) shows, collapsed
        doc->OpenDocument(CString(folder + "/group.pmw"));
        Show(frame);
        CSet* leaf = nullptr;
        for (CSet& node : doc->Catalogue().Nodes())
            if (node.m_nType == NODE_GROUP && node.GetLevel() == 3) leaf = &node;
        CDragDropTreeCtrl* tree = frame->GetTreeView()->GetTreeCtrl();
        if (!leaf || !leaf->m_hItem) {
            std::fprintf(stderr, "bench_gui: the group has no item\n");
            return 1;
        }
        const wxTreeItemId id = WxTreeCtrlAdapter::ToId(leaf->m_hItem);
        t0 = Now();
        tree->Expand(id);
        Show(frame);
        const double tExpand = Now() - t0;
        t0 = Now();
        tree->EnsureVisible(tree->GetLastChild(id));
        Show(frame);
        const double tScroll = Now() - t0;
        std::printf("expanding a group of %d articles:      %7.3f s  (goal < 1 s); scrolling to its end %.3f s\n",
                    group, tExpand, tScroll);

        frame->Close(true);
        Pump();
        parts.docManager.reset();
        parts.doc.reset();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(folder);
    return 0;
}
