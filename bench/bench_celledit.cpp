// Cell-editor benchmark (needs a display; run it under xvfb-run): the first
// article's long text holds a value of L bytes (8 MB), the user opens the
// value cell's editor with a click on it and types; keys go through the X server (the X
// test extension) as a user's do. Cases:
//   letters   L letters without a blank
//   words     L bytes of words on one line
//   lines     the same words in lines of about 100 characters: ordinary text
//             of the same size, the floor of the two above
//   short     an ordinary value of one sentence: what every edit costs
// Figures, each run in a fresh process of this benchmark:
//   open      the click until the editor shows the value (it opens with the value
//             selected and its end in sight)
//   end       Ctrl+End until the caret stands at the end
//   key       a letter typed there at once until the editor holds it and
//             has been drawn again
//   settled   the click until the program has nothing left to do (the toolkit lays
//             out what lies out of sight while the user may already type)
//   home      Ctrl+Home until the editor shows the beginning
//   key2      a letter typed there
//   store     Return until the article holds the value, checked byte for byte
//   peak      the process's peak resident size
// The first run and the best of K are printed, and the best of letters and
// words against the best of lines.
//
//   bench_celledit [--articles N=2000] [--shapes flat,large] [--repeat K=3] [--length L=8388608]
//                  [--cases letters,words,lines,short] [--timeout S=900]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/CQuirvelApp.h"
#include "base/CommandIds.h"
#include "bench/GenBmecat.h"
#include "bench/Measure.h"
#include "bench/Spawn.h"
#include "bench/WxBench.h"
#include "document/CQuirvelDoc.h"
#include "model/DetailGrids.h"
#include "platform/CodePage.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"

namespace {

using bench::Now;
using bench::Pump;

const char* const kFigures[] = {"open", "end", "key", "settled", "home", "key2", "store"};
double g_timeout = 900;

// Ordinary prose of n bytes as it stands in the file (UTF-8), words and
// blanks; every `line` characters a line break when line > 0.
std::string Prose(size_t n, size_t line) {
    static const char* words[] = {"Mantelleitung", "grau",  "Ring",      "Kabel", "Installation", "Zubehör", "für",
                                  "die",           "feste", "Verlegung", "über",  "auf",          "im",      "und",
                                  "unter",         "Putz"};
    std::string s;
    size_t lineStart = 0;
    for (size_t i = 0; s.size() < n; ++i) {
        s += words[(i * 7) % (sizeof words / sizeof *words)];
        if (line > 0 && s.size() - lineStart >= line) {
            s += '\n';
            lineStart = s.size();
        } else {
            s += ' ';
        }
    }
    s.resize(n);
    if (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.back() = '.';
    return s;
}

std::string CaseValue(const std::string& name, size_t length) {
    if (name == "letters") return std::string(length, 'x');
    if (name == "words") return Prose(length, 0);
    if (name == "lines") return Prose(length, 100);
    return "Fehlerstrom-Schutzschalter für die Hutschiene, 40 A, 30 mA, Gehäuse IP20, Klemmen bis 25 mm².";
}

// Rounds of the main loop until cond holds (false after the timeout): the
// toolkit's idle work (its layout of text out of sight) runs a step at a
// time, as while a user types.
bool StepUntil(const std::function<bool()>& cond) {
    const double end = Now() + g_timeout;
    while (!cond()) {
        if (Now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
    }
    return true;
}

gboolean CountDraw(GtkWidget*, cairo_t*, gpointer counter) {
    ++*static_cast<int*>(counter);
    return FALSE;
}

// The child: the catalogue in a main window, the editor opened on the value
// and typed in; prints "figure: seconds" lines and the peak resident size,
// and fails unless the article got the value with the letters typed.
int EditRun(char* argv0, const std::string& path, size_t length) {
    if (!bench::StartWx(argv0, "bench_celledit")) return 1;
    int status = 1;
    std::map<std::string, double> figures;
    {
        MainWindowParts parts;
        parts.realTimers = false;  // the benchmark fires the timers itself
        if (!CreateMainWindow({}, parts)) return 1;
        parts.frame->SetSize(0, 0, 1200, 800);
        parts.frame->Show();
        Pump();
        parts.doc->LoadBmecat(CString(path));
        parts.doc->InitialUpdateAllViews();
        Pump();
        CSet* article = parts.doc->EditCatalogue().FindArticleByPid("A-0000001");
        auto* view = article ? dynamic_cast<CViewArtikel*>(parts.frame->GetRightView(VIEW_ARTICLE)) : nullptr;
        if (!view) return 1;
        parts.frame->GetTreeView()->SelectNodeItem(article->m_hItem);
        Pump();
        const CString original = article->m_product.m_details.m_strDescriptionLong;
        CGridCtrl& model = view->GetGridModel();
        int row = -1;
        for (int r = 1; r < model.GetRowCount() && row < 0; ++r)
            if (model.GetItemText(r, COL_KEY) == "DESCRIPTION_LONG") row = r;
        wxGrid* grid = view->GetAdapter()->GetGrid();
        if (row < 0 || original.GetLength() < int(std::min<size_t>(length, 50))) {
            std::fprintf(stderr, "the article has no long text of the case\n");
            return 1;
        }
        grid->SetGridCursor(row - 1, COL_VALUE - 1);
        grid->MakeCellVisible(row - 1, COL_VALUE - 1);
        Pump();
        wxUIActionSimulator sim;
        wxRect cell = grid->CellToRect(row - 1, COL_VALUE - 1);
        sim.MouseMove(grid->GetGridWindow()->ClientToScreen(
            grid->CalcScrolledPosition(wxPoint(cell.x + 20, cell.y + cell.height / 2))));
        grid->GetGridWindow()->SetFocus();
        Pump();

        wxTextCtrl* text = nullptr;
        int draws = 0;
        const double t0 = Now();
        // a click on the current cell opens its editor (F2 is the table-view switch)
        sim.MouseClick();
        bool ok = StepUntil([&] {
            if (!grid->IsCellEditControlShown()) return false;
            if (!text) {
                wxGridCellEditorPtr editor(grid->GetCellEditor(row - 1, COL_VALUE - 1));
                text = editor ? dynamic_cast<wxTextCtrl*>(editor->GetControl()) : nullptr;
                if (!text) return false;
                GtkWidget* view = gtk_bin_get_child(GTK_BIN(text->m_widget));
                g_signal_connect(view, "draw", G_CALLBACK(CountDraw), &draws);
            }
            return text->GetLastPosition() > 0 && draws > 0;
        });
        figures["open"] = Now() - t0;
        auto typeKey = [&](const char* name) {
            if (!ok) return;
            const long before = text->GetLastPosition();
            const int drawn = draws;
            const double t = Now();
            sim.Char('q');
            ok = ok && StepUntil([&] { return text->GetLastPosition() != before && draws > drawn; });
            figures[name] = Now() - t;
            if (!ok) std::fprintf(stderr, "%s: the letter typed did not show\n", name);
        };
        // the editor opens with its text selected: Ctrl+End, a letter at the
        // end; once the program has nothing left to do, Ctrl+Home and a
        // letter in front
        auto moveTo = [&](const char* name, int key, bool end) {
            const int drawn = draws;
            const double t = Now();
            sim.Char(key, wxMOD_CONTROL);
            ok = ok && StepUntil([&] {
                return text->GetInsertionPoint() == (end ? text->GetLastPosition() : 0) && draws > drawn;
            });
            figures[name] = Now() - t;
        };
        moveTo("end", WXK_END, true);
        typeKey("key");
        ok = ok && StepUntil([] { return !g_main_context_pending(nullptr); });
        figures["settled"] = Now() - t0;
        moveTo("home", WXK_HOME, false);
        typeKey("key2");
        const double t1 = Now();
        sim.Char(WXK_RETURN);
        ok = ok && StepUntil([&] {
            return !grid->IsCellEditControlEnabled() &&
                   article->m_product.m_details.m_strDescriptionLong.GetLength() != original.GetLength();
        });
        figures["store"] = Now() - t1;
        // the value with a "q" in front and one at its end, nothing else changed
        const std::string stored(article->m_product.m_details.m_strDescriptionLong.view());
        if (ok && stored == "q" + std::string(original.view()) + "q") status = 0;
        else
            std::fprintf(stderr, "the stored value (%zu bytes) is not the value of %d bytes with the letters typed\n",
                         stored.size(), original.GetLength());
        parts.frame->Close(true);
        Pump();
        parts.docManager.reset();
        parts.doc.reset();
    }
    wxEntryCleanup();
    for (const char* f : kFigures)
        if (figures.count(f)) std::printf("%s: %.4f\n", f, figures[f]);
    std::printf("peak: %ld\n", bench::StatusKb("VmHWM:"));
    return status;
}

struct Timing {
    std::map<std::string, double> first, best;
    bool failed = false;
};

Timing EditRuns(const std::string& self, const std::string& path, size_t length, const std::string& out, int k) {
    Timing t;
    for (int i = 0; i < k; ++i) {
        bench::ProcessRun r = bench::Spawn(
            {self, "--edit", path, std::to_string(length), std::to_string(g_timeout)}, out.c_str());
        std::map<std::string, double> got;
        std::ifstream in(out);
        std::string word;
        double v;
        while (in >> word >> v) got[word.substr(0, word.size() - 1)] = v;
        if (r.status != 0 || got.size() < std::size(kFigures) + 1) {
            t.failed = true;
            continue;
        }
        if (t.first.empty()) t.first = got;
        for (auto& [name, value] : got)
            if (!t.best.count(name) || value < t.best[name]) t.best[name] = value;
    }
    return t;
}

void Print(const char* shape, const std::string& name, const Timing& t, const Timing* floor) {
    if (t.failed) {
        std::printf("  %-6s %-8s failed\n", shape, name.c_str());
        return;
    }
    std::printf("  %-6s %-8s", shape, name.c_str());
    for (const char* f : kFigures) std::printf(" %7.3f/%7.3f", t.first.at(f), t.best.at(f));
    std::printf(" %6.0f MB", t.best.at("peak") / 1024);
    if (floor && !floor->failed) {
        std::printf("   x floor:");
        for (const char* f : {"open", "end", "key", "settled", "home", "key2"})
            std::printf(" %s %.2f", f, t.best.at(f) / std::max(1e-4, floor->best.at(f)));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && !std::strcmp(argv[1], "--edit")) {
        g_timeout = std::atof(argv[4]);
        return EditRun(argv[0], argv[2], size_t(std::atoll(argv[3])));
    }
    int articles = 2000, repeat = 3;
    size_t length = 8u << 20;
    std::vector<genbmecat::Shape> shapes = {genbmecat::Shape::Flat, genbmecat::Shape::Large};
    std::string only = "letters,words,lines,short";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--articles") && i + 1 < argc) articles = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--length") && i + 1 < argc) length = size_t(std::max(1, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--cases") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) g_timeout = std::max(1.0, std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--shapes") && i + 1 < argc) {
            if (!genbmecat::ParseShapeList(argv[++i], &shapes)) {
                std::fprintf(stderr, "%s: --shapes takes flat, deep or large\n", argv[0]);
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "usage: %s [--articles N] [--shapes flat,large] [--repeat K] [--length L] [--cases LIST] "
                         "[--timeout S]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_celledit needs a display: run it under xvfb-run -a\n");
        return 2;
    }
    const std::string dir = bench::PrivateFolder("bench_celledit");
    if (dir.empty()) return 1;
    std::error_code ec;
    const std::string self = std::filesystem::canonical("/proc/self/exe", ec).string();

    std::printf("%d articles a catalogue, a value of %zu bytes, %d runs each, in fresh processes\n", articles, length,
                repeat);
    std::printf("  %-6s %-8s", "shape", "value");
    for (const char* f : kFigures) std::printf(" %15s", (std::string(f) + " first/best").c_str());
    std::printf("  peak (seconds)\n");
    bool failed = false;
    for (genbmecat::Shape shape : shapes) {
        std::map<std::string, Timing> results;
        for (const char* name : {"lines", "letters", "words", "short"}) {
            if (("," + only + ",").find(std::string(",") + name + ",") == std::string::npos) continue;
            const std::string file = dir + "/catalogue.xml";
            FILE* f = std::fopen(file.c_str(), "wb");
            if (!f) {
                std::perror(file.c_str());
                return 1;
            }
            {
                genbmecat::Writer w(f, genbmecat::Spelling::V2005, shape);
                w.SetFirstLongText(CaseValue(name, length));  // no character there needs escaping
                w.Catalogue(articles);
            }
            std::fclose(f);
            Timing t = EditRuns(self, file, length, dir + "/edit.txt", repeat);
            results[name] = t;
            const bool big = std::string(name) == "letters" || std::string(name) == "words";
            Print(genbmecat::ShapeName(shape), name, t, big && results.count("lines") ? &results["lines"] : nullptr);
            failed |= t.failed;
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
