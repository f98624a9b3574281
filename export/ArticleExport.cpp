#include "export/ArticleExport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/CIniEx.h"
#include "base/CTool.h"
#include "base/Settings.h"
#include "export/CModulCSV.h"
#include "export/ExportWalk.h"
#include "model/ArticleFields.h"
#include "model/CSet.h"
#include "model/FieldTables.h"
#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/Checkpoint.h"
#include "platform/DesktopOpen.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"

namespace {

// The column groups of the article export in the order they stand. A field's
// group follows from the part of the article it lives in; the groups of
// repeated parts stand once per element (prices numbered on through the price
// blocks), the catalogue groups after them.
enum ColumnGroup { BASE, PRICES, DOCUMENTS, EXTENSION, PACKING_UNITS, SURCHARGES, GROUP_COUNT };

constexpr ColumnGroup GroupOf(FieldHolder holder) {
    switch (holder) {
    case FieldHolder::Product:
    case FieldHolder::Details:
    case FieldHolder::OrderDetails:
    case FieldHolder::LogisticDetails: return BASE;
    case FieldHolder::PriceBlock:
    case FieldHolder::Price: return PRICES;
    case FieldHolder::Mime: return DOCUMENTS;
    case FieldHolder::Udx:
    case FieldHolder::UdxDiscountGroup:
    case FieldHolder::UdxLogisticDetails:
    case FieldHolder::UdxReach: return EXTENSION;
    case FieldHolder::PackingUnit: return PACKING_UNITS;
    case FieldHolder::Surcharge: return SURCHARGES;
    default: return GROUP_COUNT;  // features and references have exports of their own
    }
}

constexpr bool EveryExportedFieldHasAGroup() {
    for (const ArticleField& f : kArticleFields)
        if (f.Has(FIELD_EXPORT) && (!f.at || GroupOf(f.holder) == GROUP_COUNT)) return false;
    return true;
}
static_assert(EveryExportedFieldHasAGroup(), "a field marked for the article export stands in one of its groups");

// The exported rows of each group in table order, known at compile time: the
// records set them unrolled, one member after the other.
struct ExportedIn {
    ColumnGroup group;
    constexpr bool operator()(const ArticleField& f) const { return f.Has(FIELD_EXPORT) && GroupOf(f.holder) == group; }
};

template <ColumnGroup G>
inline constexpr auto kGroupRows = article_rows::SelectRows<ExportedIn{G}>();

std::span<const int16_t> GroupRows(ColumnGroup g) {
    switch (g) {
    case BASE: return kGroupRows<BASE>;
    case PRICES: return kGroupRows<PRICES>;
    case DOCUMENTS: return kGroupRows<DOCUMENTS>;
    case EXTENSION: return kGroupRows<EXTENSION>;
    case PACKING_UNITS: return kGroupRows<PACKING_UNITS>;
    case SURCHARGES: return kGroupRows<SURCHARGES>;
    default: return {};
    }
}

constexpr const char* kPrefixes[GROUP_COUNT] = {
    "", "%d. Preis: ", "%d. Dokument: ", "", "%d. Verpackungseinheit: ", "%d. Zuschlag: "};
constexpr std::array<const char*, 3> kGroupWords = {"Nummer", "Name", "Beschreibung"};

int GroupRepeats(const ArticleLayout& l, ColumnGroup s) {
    switch (s) {
    case PRICES: return l.prices;
    case DOCUMENTS: return l.documents;
    case PACKING_UNITS: return l.packingUnits;
    case SURCHARGES: return l.surcharges;
    default: return 1;
    }
}

// The column names of one layout in their order, built once per export, and
// where each group's columns begin.
class ArticleColumns {
public:
    explicit ArticleColumns(const ArticleLayout& l) : m_layout(l) {
        for (int s = 0; s < GROUP_COUNT; ++s) {
            m_first[s] = int(m_names.size());
            for (int n = 1; n <= GroupRepeats(l, ColumnGroup(s)); ++n) {
                CString prefix = Prefix(kPrefixes[s], n);
                for (int16_t row : GroupRows(ColumnGroup(s))) m_names.push_back(prefix + kArticleFields[row].caption);
            }
        }
        m_firstGroup = int(m_names.size());
        for (int n = 1; n <= l.groupLevels; ++n)
            for (const char* w : kGroupWords) m_names.push_back(Prefix("%d. Gruppe: ", n) + w);
    }

    const std::vector<CString>& Names() const { return m_names; }
    // The first column of element n (from 0) of a group.
    int First(ColumnGroup s, int n) const { return m_first[s] + n * int(GroupRows(s).size()); }
    int FirstOfGroup(int level) const { return m_firstGroup + (level - 1) * int(kGroupWords.size()); }
    int Repeats(ColumnGroup s) const { return GroupRepeats(m_layout, s); }
    int GroupLevels() const { return m_layout.groupLevels; }

private:
    static CString Prefix(const char* pattern, int n) {
        CString p;
        if (*pattern) p.Format(pattern, n);
        return p;
    }

    ArticleLayout m_layout;
    std::vector<CString> m_names;
    int m_first[GROUP_COUNT] = {};
    int m_firstGroup = 0;
};

// How deep a node really stands in the tree the list describes, fed the
// nodes in list order: its level, but never more than one below the node
// before it (the root at 0). A level is a number kept in the node: one out of
// step with the list must not make up ancestors, and group columns for them,
// that do not exist.
class ChainDepth {
public:
    int Of(const CSet& node) {
        const int32_t level = node.GetLevel();
        m_depth = level <= 0 ? 0 : level > m_depth ? m_depth + 1 : int(level);
        return m_depth;
    }

private:
    int m_depth = -1;
};

CString Dec(double v) {
    // most decimal fields hold 0; spare the formatting
    return v == 0 ? CString("0,00") : CTool::FormatDecimal(v, false);
}

// Sets the values of one article: every column of the groups it has.
class RecordFiller {
public:
    RecordFiller(CModulCSV& csv, const ArticleColumns& columns) : m_csv(csv), m_columns(columns) {
        // look every name up once; the records then set values by index
        for (const CString& name : columns.Names()) m_index.push_back(csv.FindColumn(name));
    }

    void Fill(const CSet& node, const std::vector<const CSet*>& ancestors) {
        C_BME_Product& p = const_cast<C_BME_Product&>(node.m_product);  // only read
        SetGroup<BASE>(0, [&](FieldHolder h) { return ArticlePart(p, h); });

        // prices, numbered on through the price blocks
        int n = 0;
        const int prices = m_columns.Repeats(PRICES);
        for (int i = 0; i < p.m_priceDetails.m_nCount && n < prices; ++i) {
            const C_BME_Product_Price_Details* block = p.m_priceDetails.GetAt(i);
            if (!block) break;
            for (int j = 0; j < block->m_priceList.m_nCount && n < prices; ++j, ++n) {
                const C_BME_Product_Price* price = block->m_priceList.GetAt(j);
                if (!price) break;
                SetGroup<PRICES>(n, [&](FieldHolder h) -> const void* {
                    return h == FieldHolder::PriceBlock ? static_cast<const void*>(block) : price;
                });
            }
        }

        SetElements<DOCUMENTS>(FieldHolder::Mime, p);
        SetGroup<EXTENSION>(0, [&](FieldHolder h) { return ArticlePart(p, h); });
        SetElements<PACKING_UNITS>(FieldHolder::PackingUnit, p);
        SetElements<SURCHARGES>(FieldHolder::Surcharge, p);

        // group n: the ancestor group at depth n; the last entry is the article itself
        for (size_t n = 1; int(n) <= m_columns.GroupLevels() && n + 1 < ancestors.size(); ++n) {
            const CSet* g = ancestors[n];
            if (!g || g->m_nType != NODE_GROUP || !g->m_pGroup) continue;
            int c = m_columns.FirstOfGroup(int(n));
            Set(c, g->m_pGroup->m_strGroupId);
            Set(c + 1, g->m_pGroup->m_strGroupName);
            Set(c + 2, g->m_pGroup->m_strGroupDescription);
        }
    }

private:
    // The fields of element n of a group; holderOf gives the object of each field's holder.
    template <ColumnGroup G, class HolderOf>
    void SetGroup(int n, HolderOf&& holderOf) {
        const int c = m_columns.First(G, n);
        [&]<size_t... I>(std::index_sequence<I...>) { (SetField<kGroupRows<G>[I]>(c + int(I), holderOf), ...); }
        (std::make_index_sequence<kGroupRows<G>.size()>());
    }

    template <int Row, class HolderOf>
    void SetField(int column, HolderOf& holderOf) {
        const void* holder = holderOf(kArticleFields[Row].holder);
        const auto& v = article_rows::FieldOf<Row>(const_cast<void*>(holder));
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, CString>) Set(column, v);
        else if constexpr (std::is_same_v<V, int32_t>) Set(column, CTool::IntToText(v));
        else Set(column, Dec(v));
    }

    // The group of a repeated part: one element after the other.
    template <ColumnGroup G>
    void SetElements(FieldHolder element, C_BME_Product& p) {
        const ArticleField& start = *ArticleListStart(element);
        void* head = start.at(ArticlePart(p, start.holder));
        const int count = start.list->count(head);
        for (int i = 0; i < count && i < m_columns.Repeats(G); ++i) {
            const void* e = start.list->at(head, i);
            if (!e) break;
            SetGroup<G>(i, [e](FieldHolder) { return e; });
        }
    }

    // Empty values are set too: a column's fixed value replaces them.
    void Set(int column, const CString& value) { m_csv.SetValueAt(m_index[size_t(column)], value, FALSE, FALSE); }

    CModulCSV& m_csv;
    const ArticleColumns& m_columns;
    std::vector<int> m_index;  // column of m_columns -> column of the engine
};

CString ExceptionText() {
    return "Es ist ein Ausnahmefehler beim Schreiben der Excel/CSV-Datei aufgetreten.\n"
           "Bitte melden Sie den Fehler per EMail (siehe Button).";
}

ArticleExportOutcome Run(const ArticleExportContext& ctx) {
    ArticleExportOutcome out;
    CSetCtrl& catalog = *ctx.catalog;

    CModulCSV csv(ctx.columnDialog);
    csv.Reset();
    ArticleLayout layout = ArticleLayout::Of(catalog);
    AddArticleColumns(csv, layout);
    const ArticleColumns columns(layout);  // where each field's value goes

    if (!csv.ExportDialog(settings::kCsvFile, layout.Section(), ctx.batch ? FALSE : TRUE, CString())) return out;

    if (!OpenExportTarget(csv, ctx, out)) return out;
    const CString& path = out.path;

    csv.WriteHeader();
    bool full = false;
    {
        ExportWalk walk(2113);
        RecordFiller filler(csv, columns);
        std::vector<const CSet*> ancestors;  // the node's chain from the root, the node last
        ChainDepth depth;
        full = walk.Run(
                   catalog, "%d Artikel geschrieben", [&] { return out.written; },
                   [&](CSet& node) {
                       const size_t d = size_t(depth.Of(node));
                       ancestors.resize(d + 1, nullptr);  // deeper chains end with this node
                       ancestors[d] = &node;
                   },
                   [&](CSet& node) {
                       csv.ClearValues();
                       filler.Fill(node, ancestors);
                       if (!csv.WriteRecord()) return false;
                       ++out.written;
                       return true;
                   }) == ExportWalk::End::Stopped;
    }
    out.cells = csv.GetExcelCellCount();
    if (!csv.Close() || full) {
        out.result = ArticleExportResult::Failed;
        return out;
    }
    out.result = ArticleExportResult::Written;
    if (ctx.batch) return out;

    ReportExportEnd(ctx, path, out.written, "%d Artikel wurden in die Datei geschrieben.");
    return out;
}

}  // namespace

ArticleLayout ArticleLayout::Of(CSetCtrl& catalog) {
    ArticleLayout l;
    l.prices = catalog.GetMaxPriceCount();
    l.documents = catalog.GetMaxMimeCount();
    l.packingUnits = catalog.GetMaxPackingUnitCount();
    l.surcharges = catalog.GetMaxSurchargeCount();
    // the deepest group, by where it stands in the list
    ChainDepth depth;
    for (const CSet& node : catalog.Nodes()) {
        const int d = depth.Of(node);
        if (node.m_nType == NODE_GROUP) l.groupLevels = std::max(l.groupLevels, d);
    }
    return l;
}

CString ArticleLayout::Section() const {
    CString s;
    s.Format("Export Artikel (%d;%d;%d;%d;%d)", prices, documents, packingUnits, surcharges, groupLevels);
    return s;
}

void AddArticleColumns(CModulCSV& csv, const ArticleLayout& layout) {
    ArticleColumns columns(layout);
    for (const CString& name : columns.Names()) csv.AddColumn(name, CString(), 1);
}

ArticleExportOutcome ExportArticles(const ArticleExportContext& context) {
    ArticleExportOutcome out;
    if (!context.catalog || !context.fields) return out;
    // the progress window dispatches events: timers must not start other work meanwhile
    BusyGuard busy;
    try {
        return Run(context);
    } catch (...) {
        ReportExportException(221, ExceptionText());
        out.result = ArticleExportResult::Failed;
        return out;
    }
}

void ReportExportException(int code, const CString& programErrorText) {
    try {
        throw;
    } catch (const CFileException& e) {
        Ui().AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
    } catch (...) {
        Ui().ShowError(code, programErrorText);
    }
}

bool OpenExportTarget(CModulCSV& csv, const ArticleExportContext& ctx, ArticleExportOutcome& out) {
    CString path;
    if (ctx.batch) {
        path = ctx.batchPath;
    } else {
        FileDialogRequest req;
        req.save = true;
        req.defaultExt = "csv";
        req.fileName = ctx.fileBaseName + ".csv";
        req.overwritePrompt = true;
        CString filter = "Excel/Text-Dateien (*.csv)|*.csv|TXT-Dateien (*.txt)|*.txt";
        if (ctx.excelInstalled) filter += "|Excel (*.xlsx)|*.xlsx|Excel (*.xls)|*.xls";
        req.filter = filter + "|Alle Dateien (*.*)|*.*|";
        if (ctx.mainSettings) settings::GetText(*ctx.mainSettings, settings::Id::FolderExcelExport, req.folder);
        FileDialogResult chosen = Ui().FileDialog(req);
        if (!chosen.ok) return false;
        path = chosen.path;
    }
    out.path = path;

    SetCheckpoint(2112);
    BOOL opened = csv.OpenExport(path, FALSE);
    if (!ctx.batch && ctx.mainSettings) {
        settings::SetText(*ctx.mainSettings, settings::Id::FolderExcelExport,
                          paths::DirName(path, paths::DirOf::Remembered));
        ctx.mainSettings->WriteFile();
    }
    if (!opened) {
        out.result = ArticleExportResult::NotOpened;
        return false;
    }
    return true;
}

void ReportExportEnd(const ArticleExportContext& ctx, const CString& path, int written, const char* endMessage) {
    CString msg;
    msg.Format(endMessage, written);
    // Excel is offered only for a file that holds something and whose name
    // looks like one of its files (".xlsx" matches too; ".CSV" does not).
    if (written <= 0 || (path.Find(".csv") <= 0 && path.Find(".xls") <= 0)) {
        Ui().AfxMessageBox(msg, MB_OK | MB_ICONINFORMATION);
        return;
    }
    msg += "\n\nSoll Excel jetzt automatisch gestartet werden?";
    if (Ui().AfxMessageBox(msg, MB_YESNO | MB_ICONQUESTION) != IDYES || !ctx.openFile) return;
    int code = ctx.openFile(path);
    if (code <= 32) {
        msg.Format(
            "FEHLER (%d): Datei '%s' konnte nicht im Datenverzeichnis gefunden werden\n"
            "oder es gibt keine gültige Verknüpfung zu dieser Dateiendung."_ansi,
            code, desktop::PathForMessage(path).c_str());
        Ui().AfxMessageBox(msg, MB_OK);
    }
}
