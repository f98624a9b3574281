/*
 * Builds the feature export's definition for the shared record export and runs it. The definition
 * holds column captions from the field table, a settings section per maximum, and a closure that
 * turns each PRODUCT_FEATURES block of a checked article into one record. The field rows are
 * looked up once before the walk and captured by value. The captions are captured by reference to
 * def.columns, which stays alive because RunRecordExport is called inside this function.
 */
#include "export/FeatureExport.h"

#include <array>
#include <iterator>

#include "base/CTool.h"
#include "base/ErrorReport.h"
#include "export/RecordExport.h"
#include "model/ArticleFields.h"
#include "model/CSet.h"
#include "model/FieldTables.h"

namespace {
// The columns, named by their keys in the article table: the article number,
// the block's number (under the caption of PRODUCT_FEATURES), the block's
// fields, then the fields of each feature.
constexpr const char* kBaseElements[] = {"SUPPLIER_PID", "PRODUCT_FEATURES", "REFERENCE_FEATURE_SYSTEM_NAME",
                                         "REFERENCE_FEATURE_GROUP_ID", "REFERENCE_FEATURE_GROUP_NAME"};
// Entries 0 and 1 of kBaseElements, the article number and the block counter, are filled
// separately, so the loops over block fields start here.
constexpr size_t kFirstBlockField = 2;
constexpr const char* kFeatureElements[] = {"FNAME", "FVALUE", "FUNIT", "FVALUE_DETAILS"};
// Four columns per feature; the column groups below are spaced by this count.
constexpr size_t kFeatureFields = std::size(kFeatureElements);

// The value of the row with that key in its holder (the article part, the block, the feature).
CString ValueOf(const ArticleField* row, const void* holder) { return row ? FieldValueText(*row, holder) : CString(); }
}  // namespace

// For maxFeatures = 2 this gives 5 + 2*4 = 13 columns, with field i of feature n at index 5 +
// 4*(n-1) + i.
std::vector<CString> FeatureColumns(CBMECatData& fields, int maxFeatures) {
    std::vector<CString> columns;
    for (const char* e : kBaseElements) columns.push_back(fields.GetFieldCaption(e));
    for (int n = 1; n <= maxFeatures; ++n) {
        CString prefix;
        prefix.Format("%d. Merkmal: ", n);
        for (const char* e : kFeatureElements) columns.push_back(prefix + fields.GetFieldCaption(e));
    }
    return columns;
}

CString FeatureSection(int maxFeatures) {
    CString s;
    s.Format("Export Merkmal (%d)", maxFeatures);
    return s;
}

ArticleExportOutcome ExportFeatures(const ArticleExportContext& context) {
    // Without a catalogue or field table, nothing is exported and the outcome is the default one.
    if (!context.catalog || !context.fields) return {};
    int maxFeatures = context.catalog->GetMaxFeaturesPerBlock();
    RecordExportDef def;
    def.columns = FeatureColumns(*context.fields, maxFeatures);
    def.section = FeatureSection(maxFeatures);
    def.progressText = "%d Merkmale geschrieben";
    def.endMessage = "%d Merkmale wurden in die Datei geschrieben.";
    def.errorText = ErrorTexts::kFeatureExport;
    const std::vector<CString>& c = def.columns;
    const ArticleField* pid = FindArticleField(kBaseElements[0]);
    // Slots 0 and 1 stay null; only the block-field slots are looked up and read.
    std::array<const ArticleField*, std::size(kBaseElements)> blockRows{};
    for (size_t i = kFirstBlockField; i < std::size(kBaseElements); ++i)
        blockRows[i] = FindArticleField(kBaseElements[i]);
    std::array<const ArticleField*, kFeatureFields> featureRows{};
    for (size_t i = 0; i < kFeatureFields; ++i) featureRows[i] = FindArticleField(kFeatureElements[i]);
    def.writeArticle = [&c, maxFeatures, pid, blockRows, featureRows](const CSet& article, RecordSink& sink) {
        const C_BME_Product& p = article.m_product;
        // A null block ends this article's records; the article still counts as written.
        for (int k = 0; k < p.m_features.m_nCount; ++k) {
            const C_BME_Product_Features* block = p.m_features.GetAt(k);
            if (!block) break;
            sink.Begin();
            sink.Set(c[0], ValueOf(pid, pid ? ArticlePart(p, pid->holder) : nullptr));
            // Blocks are numbered from 1 in the file.
            sink.Set(c[1], CTool::IntToText(k + 1));
            for (size_t i = kFirstBlockField; i < std::size(kBaseElements); ++i)
                sink.Set(c[i], ValueOf(blockRows[i], block));
            // Features beyond maxFeatures have no columns and are left out; a null feature ends
            // the block's list.
            for (int n = 0; n < block->m_featureList.m_nCount && n < maxFeatures; ++n) {
                const C_BME_Feature* f = block->m_featureList.GetAt(n);
                if (!f) break;
                // For n = 1 the group starts at column 5 + 4 = 9, the "2. Merkmal" captions.
                const CString* group = &c[std::size(kBaseElements) + kFeatureFields * size_t(n)];
                for (size_t i = 0; i < kFeatureFields; ++i) sink.Set(group[i], ValueOf(featureRows[i], f));
            }
            // A sink that refuses the record stops the whole walk.
            if (!sink.End()) return false;
        }
        return true;
    };
    return RunRecordExport(def, context);
}
