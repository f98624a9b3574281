#include "export/ArticleExport.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/CIniEx.h"
#include "base/CProgressWnd.h"
#include "base/CTool.h"
#include "export/CModulCSV.h"
#include "model/CSet.h"
#include "model/FieldTables.h"
#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/UiServices.h"

namespace {

constexpr std::array<const char*, 33> kBaseElements = {
    "SUPPLIER_PID",     "DESCRIPTION_SHORT",       "DESCRIPTION_LONG",        "EAN",
    "GTIN",             "UPC",                     "SUPPLIER_ALT_PID",        "BUYER_PID",
    "MANUFACTURER_PID", "MANUFACTURER_NAME",       "MANUFACTURER_TYPE_DESCR", "ERP_GROUP_BUYER",
    "ERP_GROUP_SUPPLIER", "SPECIAL_TREATMENT_CLASS", "DELIVERY_TIME",         "KEYWORD",
    "REMARKS",          "SEGMENT",                 "PRODUCT_ORDER",           "PRODUCT_STATUS",
    "INTERNATIONAL_RESTRICTIONS", "PRODUCT_TYPE",  "PRODUCT_CATEGORY",        "PRODUCT_ORDER_DETAILS",
    "ORDER_UNIT",       "CONTENT_UNIT",            "NO_CU_PER_OU",            "PRICE_QUANTITY",
    "QUANTITY_MIN",     "QUANTITY_INTERVAL",       "QUANTITY_MAX",            "CUSTOMS_TARIFF_NUMBER",
    "COUNTRY_OF_ORIGIN",
};
constexpr std::array<const char*, 11> kPriceElements = {
    "VALID_START_DATE", "VALID_END_DATE", "DAILY_PRICE", "PRICE_TYPE",   "PRICE_AMOUNT", "PRICE_FORMULA",
    "PRICE_CURRENCY",   "TAX",            "PRICE_FACTOR", "LOWER_BOUND", "TERRITORY",
};
constexpr std::array<const char*, 5> kMimeElements = {"MIME_TYPE", "MIME_SOURCE", "MIME_DESCR", "MIME_ALT",
                                                      "MIME_PURPOSE"};
constexpr std::array<const char*, 12> kExtensionElements = {
    "MANUFACTURER_ACRONYM",     "EXPIRATION_DATE",          "DISCOUNT_GROUP_MANUFACTURER",
    "DISCOUNT_GROUP_SUPPLIER",  "UDX.EDXF.NETWEIGHT",       "UDX.EDXF.NETLENGTH",
    "UDX.EDXF.NETWIDTH",        "UDX.EDXF.NETDEPTH",        "UDX.EDXF.PREFERENCE_KEY",
    "UDX.EDXF.REGION_OF_ORIGIN", "UDX.EDXF.REACH.LISTDATE", "UDX.EDXF.REACH.INFO",
};
constexpr std::array<const char*, 9> kPackingElements = {
    "UDX.EDXF.QUANTITY_MIN", "UDX.EDXF.QUANTITY_MAX", "UDX.EDXF.PACKING_UNIT_CODE",
    "UDX.EDXF.VOLUME",       "UDX.EDXF.WEIGHT",       "UDX.EDXF.LENGTH",
    "UDX.EDXF.WIDTH",        "UDX.EDXF.DEPTH",        "UDX.EDXF.EAN",
};
constexpr std::array<const char*, 10> kSurchargeElements = {
    "UDX.EDXF.SURCHARGE_TYPE",
    "UDX.EDXF.SURCHARGE_MANNER",
    "UDX.EDXF.SURCHARGE_PERCENTAGE",
    "UDX.EDXF.SURCHARGE_PRICE_AMOUNT",
    "UDX.EDXF.MATERIAL_BASIS",
    "UDX.EDXF.MATERIAL_BASIS_WEIGHT",
    "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_THRESHOLD",
    "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_SHUTTER",
    "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_CREDIT",
    "UDX.EDXF.SURCHARGE_CALCULATION",
};
constexpr std::array<const char*, 3> kGroupWords = {"Nummer", "Name", "Beschreibung"};

// The column names of one layout, built once per export.
struct ColumnNames {
    std::vector<CString> base, extension;
    std::vector<std::vector<CString>> prices, documents, packingUnits, surcharges, groups;

    template <size_t N>
    static std::vector<CString> Captions(CBMECatData& fields, const std::array<const char*, N>& elements,
                                         const CString& prefix) {
        std::vector<CString> out;
        for (const char* e : elements) out.push_back(prefix + fields.GetFieldCaption(e));
        return out;
    }
    static CString Prefix(const char* pattern, int n) {
        CString p;
        p.Format(pattern, n);
        return p;
    }

    ColumnNames(CBMECatData& fields, const ArticleLayout& l) {
        base = Captions(fields, kBaseElements, CString());
        for (int n = 1; n <= l.prices; ++n) prices.push_back(Captions(fields, kPriceElements, Prefix("%d. Preis: ", n)));
        for (int n = 1; n <= l.documents; ++n)
            documents.push_back(Captions(fields, kMimeElements, Prefix("%d. Dokument: ", n)));
        extension = Captions(fields, kExtensionElements, CString());
        for (int n = 1; n <= l.packingUnits; ++n)
            packingUnits.push_back(Captions(fields, kPackingElements, Prefix("%d. Verpackungseinheit: ", n)));
        for (int n = 1; n <= l.surcharges; ++n)
            surcharges.push_back(Captions(fields, kSurchargeElements, Prefix("%d. Zuschlag: ", n)));
        for (int n = 1; n <= l.groupLevels; ++n) {
            std::vector<CString> g;
            for (const char* w : kGroupWords) g.push_back(Prefix("%d. Gruppe: ", n) + w);
            groups.push_back(std::move(g));
        }
    }

    template <class F>
    void ForEach(F f) const {
        for (const CString& s : base) f(s);
        for (const auto& v : prices)
            for (const CString& s : v) f(s);
        for (const auto& v : documents)
            for (const CString& s : v) f(s);
        for (const CString& s : extension) f(s);
        for (const auto& v : packingUnits)
            for (const CString& s : v) f(s);
        for (const auto& v : surcharges)
            for (const CString& s : v) f(s);
        for (const auto& v : groups)
            for (const CString& s : v) f(s);
    }
};

CString Int(int v) { return CTool::IntToText(v); }
CString Dec(double v) {
    // most decimal fields hold 0; spare the formatting
    return v == 0 ? CString("0,00") : CTool::FormatDecimal(v, false);
}

// Sets the values of one article: every column of the groups it has.
class RecordFiller {
public:
    RecordFiller(CModulCSV& csv, const ColumnNames& names) : m_csv(csv), m_names(names) {
        // look every name up once; the records then set values by index
        names.ForEach([&](const CString& name) { m_index.emplace(&name, csv.FindColumn(name)); });
    }

    void Fill(const CSet& node, const std::vector<const CSet*>& ancestors) {
        const C_BME_Product& p = node.m_product;
        const C_BME_Product_Details& d = p.m_details;
        const C_BME_Product_Order_Details& o = p.m_orderDetails;
        const std::vector<CString>& b = m_names.base;
        const CString* base[] = {&p.m_strSupplierPid,
                                 &d.m_strDescriptionShort,
                                 &d.m_strDescriptionLong,
                                 &d.m_strEan,
                                 &d.m_strGtin,
                                 &d.m_strUpc,
                                 &d.m_strSupplierAltPid,
                                 &d.m_strBuyerPid,
                                 &d.m_strManufacturerPid,
                                 &d.m_strManufacturerName,
                                 &d.m_strManufacturerTypeDescr,
                                 &d.m_strErpGroupBuyer,
                                 &d.m_strErpGroupSupplier,
                                 &d.m_strSpecialTreatmentClass,
                                 &d.m_strDeliveryTime,
                                 &d.m_strKeyword,
                                 &d.m_strRemarks,
                                 &d.m_strSegment,
                                 &d.m_strProductOrder,
                                 &d.m_strProductStatus,
                                 &d.m_strInternationalRestrictions,
                                 &d.m_strProductType,
                                 &d.m_strProductCategory,
                                 &o.m_strOrderUnit,  // the order conditions repeat the order unit
                                 &o.m_strOrderUnit,
                                 &o.m_strContentUnit};
        for (size_t i = 0; i < std::size(base); ++i) Set(b[i], *base[i]);
        Set(b[26], Int(o.m_nNoCuPerOu));
        Set(b[27], Int(o.m_nPriceQuantity));
        Set(b[28], Dec(o.m_dQuantityMin));
        Set(b[29], Dec(o.m_dQuantityInterval));
        Set(b[30], Dec(o.m_dQuantityMax));
        Set(b[31], p.m_logisticDetails.m_strCustomsTariffNumber);
        Set(b[32], p.m_logisticDetails.m_strCountryOfOrigin);

        // prices, numbered on through the price blocks
        size_t n = 0;
        for (int i = 0; i < p.m_priceDetails.m_nCount && n < m_names.prices.size(); ++i) {
            const C_BME_Product_Price_Details* block = p.m_priceDetails.GetAt(i);
            if (!block) break;
            for (int j = 0; j < block->m_priceList.m_nCount && n < m_names.prices.size(); ++j, ++n) {
                const C_BME_Product_Price* price = block->m_priceList.GetAt(j);
                if (!price) break;
                const std::vector<CString>& c = m_names.prices[n];
                Set(c[0], block->m_strValidStartDate);
                Set(c[1], block->m_strValidEndDate);
                Set(c[2], Int(block->m_nDailyPrice));
                Set(c[3], price->m_strPriceType);
                Set(c[4], Dec(price->m_dPriceAmount));
                Set(c[5], price->m_strPriceFormula);
                Set(c[6], price->m_strPriceCurrency);
                Set(c[7], Dec(price->m_dTax));
                Set(c[8], Dec(price->m_dPriceFactor));
                Set(c[9], Dec(price->m_dLowerBound));
                Set(c[10], price->m_strTerritory);
            }
        }

        for (int i = 0; i < p.m_mime.m_nCount && size_t(i) < m_names.documents.size(); ++i) {
            const C_BME_Mime* m = p.m_mime.GetAt(i);
            if (!m) break;
            const std::vector<CString>& c = m_names.documents[size_t(i)];
            Set(c[0], m->m_strMimeType);
            Set(c[1], m->m_strMimeSource);
            Set(c[2], m->m_strMimeDescr);
            Set(c[3], m->m_strMimeAlt);
            Set(c[4], m->m_strMimePurpose);
        }

        const C_BME_User_Defined_Extensions& u = p.m_udx;
        const std::vector<CString>& e = m_names.extension;
        Set(e[0], u.m_strManufacturerAcronym);
        Set(e[1], u.m_strExpirationDate);
        Set(e[2], u.m_discountGroup.m_strDiscountGroupManufacturer);
        Set(e[3], u.m_discountGroup.m_strDiscountGroupSupplier);
        Set(e[4], Dec(u.m_logisticDetails.m_dNetweight));
        Set(e[5], Dec(u.m_logisticDetails.m_dNetlength));
        Set(e[6], Dec(u.m_logisticDetails.m_dNetwidth));
        Set(e[7], Dec(u.m_logisticDetails.m_dNetdepth));
        Set(e[8], u.m_logisticDetails.m_strPreferenceKey);
        Set(e[9], u.m_logisticDetails.m_strRegionOfOrigin);
        Set(e[10], u.m_reach.m_strReachListdate);
        Set(e[11], u.m_reach.m_strReachInfo);

        for (int i = 0; i < u.m_packingUnits.m_nCount && size_t(i) < m_names.packingUnits.size(); ++i) {
            const C_BME_UDX_EDXF_Unit* pu = u.m_packingUnits.GetAt(i);
            if (!pu) break;
            const std::vector<CString>& c = m_names.packingUnits[size_t(i)];
            Set(c[0], Int(pu->m_nQuantityMin));
            Set(c[1], Int(pu->m_nQuantityMax));
            Set(c[2], pu->m_strPackingUnitCode);
            Set(c[3], Dec(pu->m_dVolume));
            Set(c[4], Dec(pu->m_dWeight));
            Set(c[5], Dec(pu->m_dLength));
            Set(c[6], Dec(pu->m_dWidth));
            Set(c[7], Dec(pu->m_dDepth));
            Set(c[8], pu->m_strEan);
        }

        for (int i = 0; i < u.m_surcharges.m_nCount && size_t(i) < m_names.surcharges.size(); ++i) {
            const C_BME_UDX_EDXF_Surcharge* s = u.m_surcharges.GetAt(i);
            if (!s) break;
            const std::vector<CString>& c = m_names.surcharges[size_t(i)];
            Set(c[0], s->m_strSurchargeType);
            Set(c[1], s->m_strSurchargeManner);
            Set(c[2], Dec(s->m_dSurchargePercentage));
            Set(c[3], Dec(s->m_dSurchargePriceAmount));
            Set(c[4], Dec(s->m_dMaterialBasis));
            Set(c[5], Dec(s->m_dMaterialBasisWeight));
            Set(c[6], Dec(s->m_dMaterialBasisSurchargeThreshold));
            Set(c[7], Dec(s->m_dMaterialBasisSurchargeShutter));
            Set(c[8], Dec(s->m_dMaterialBasisSurchargeCredit));
            Set(c[9], Dec(s->m_dSurchargeCalculation));
        }

        // group n: the ancestor group at level n
        for (size_t n = 1; n <= m_names.groups.size() && n < ancestors.size() && int(n) < node.m_nLevel; ++n) {
            const CSet* g = ancestors[n];
            if (!g || g->m_nType != NODE_GROUP || !g->m_pGroup) continue;
            const std::vector<CString>& c = m_names.groups[n - 1];
            Set(c[0], g->m_pGroup->m_strGroupId);
            Set(c[1], g->m_pGroup->m_strGroupName);
            Set(c[2], g->m_pGroup->m_strGroupDescription);
        }
    }

private:
    // Empty values are set too: a column's fixed value replaces them.
    void Set(const CString& column, const CString& value) {
        auto it = m_index.find(&column);
        if (it != m_index.end())
            m_csv.SetValueAt(it->second, value, FALSE, FALSE);
        else
            m_csv.SetValue(column, value, FALSE, FALSE);
    }

    CModulCSV& m_csv;
    const ColumnNames& m_names;
    std::unordered_map<const CString*, int> m_index;  // a name of m_names -> its column
};

CString ExceptionText() {
    return "Es ist ein Ausnahmefehler beim Schreiben der Excel/CSV-Datei aufgetreten.\n"
           "Bitte melden Sie den Fehler per EMail (siehe Button).";
}

ArticleExportOutcome Run(const ArticleExportContext& ctx) {
    ArticleExportOutcome out;
    CSetCtrl& catalog = *ctx.catalog;

    CModulCSV csv;
    csv.Reset();
    ArticleLayout layout = ArticleLayout::Of(catalog);
    ColumnNames names(*ctx.fields, layout);
    names.ForEach([&](const CString& name) { csv.AddColumn(name, CString(), 1); });

    if (!csv.ExportDialog("csv.ini", layout.Section(), ctx.batch ? FALSE : TRUE, CString())) return out;

    if (!OpenExportTarget(csv, ctx, out)) return out;
    const CString& path = out.path;

    csv.WriteHeader();
    bool full = false;
    {
        CProgressWnd progress(nullptr, "Ausgabedatei wird erzeugt ");
        progress.SetProgressRange(0, 100, 1);
        progress.SetWindowSize(1, 300);
        SetCheckpoint(2113);

        RecordFiller filler(csv, names);
        std::vector<const CSet*> ancestors;  // the last group met at each level
        CSet* node = catalog.m_pHead;
        for (int i = 0; i < catalog.m_nCount && node; ++i, node = catalog.GetNextNode(node)) {
            if (i % 10 == 0) {
                progress.SetMessageText("%d Artikel geschrieben", out.written);
                progress.SetProgressPos(int(int64_t(i) * 100 / catalog.m_nCount));
                progress.PumpMessages(TRUE);
                if (progress.m_bCancelled) {
                    Ui().AfxMessageBox("Ausgabe wird abgebrochen!", MB_OK);
                    break;
                }
            }
            csv.ClearValues();
            if (node->m_nLevel >= 0) {
                size_t level = size_t(node->m_nLevel);
                ancestors.resize(level + 1, nullptr);  // deeper levels end with this node
                ancestors[level] = node;
            }
            if (node->m_nType == NODE_ARTICLE && node->m_nCheck != 0) {
                filler.Fill(*node, ancestors);
                if (!csv.WriteRecord()) {
                    full = true;
                    break;
                }
                ++out.written;
            }
        }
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
    l.groupLevels = catalog.GetMaxGroupLevel();
    return l;
}

int ArticleLayout::ColumnCount() const {
    return 33 + 11 * prices + 5 * documents + 12 + 9 * packingUnits + 10 * surcharges + 3 * groupLevels;
}

CString ArticleLayout::Section() const {
    CString s;
    s.Format("Export Artikel (%d;%d;%d;%d;%d)", prices, documents, packingUnits, surcharges, groupLevels);
    return s;
}

void AddArticleColumns(CModulCSV& csv, CBMECatData& fields, const ArticleLayout& layout) {
    ColumnNames names(fields, layout);
    names.ForEach([&](const CString& name) { csv.AddColumn(name, CString(), 1); });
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

static CString FolderOf(const CString& path) {
    int slash = path.ReverseFind('/');
    return slash > 0 ? path.Left(slash) : CString();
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
        if (ctx.mainSettings) ctx.mainSettings->GetValue("dateipfad", "excel_speichern", req.folder);
        FileDialogResult chosen = Ui().FileDialog(req);
        if (!chosen.ok) return false;
        path = chosen.path;
    }
    out.path = path;

    SetCheckpoint(2112);
    BOOL opened = csv.OpenExport(path, FALSE);
    if (!ctx.batch && ctx.mainSettings) {
        ctx.mainSettings->SetValue("dateipfad", "excel_speichern", FolderOf(path));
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
        msg.Format("FEHLER (%d): Datei '%s' konnte nicht im Datenverzeichnis gefunden werden\n"
                   "oder es gibt keine gültige Verknüpfung zu dieser Dateiendung."_ansi,
                   code, (cp::IsValidUtf8(path.view()) ? cp::Utf8ToAnsi(path.view()) : path).c_str());
        Ui().AfxMessageBox(msg, MB_OK);
    }
}
