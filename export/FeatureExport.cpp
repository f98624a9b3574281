#include "export/FeatureExport.h"

#include "base/CTool.h"
#include "base/ErrorReport.h"
#include "export/RecordExport.h"
#include "model/CSet.h"
#include "model/FieldTables.h"

namespace {
constexpr const char* kBaseElements[] = {"SUPPLIER_PID", "PRODUCT_FEATURES", "REFERENCE_FEATURE_SYSTEM_NAME",
                                         "REFERENCE_FEATURE_GROUP_ID", "REFERENCE_FEATURE_GROUP_NAME"};
constexpr const char* kFeatureElements[] = {"FNAME", "FVALUE", "FUNIT", "FVALUE_DETAILS"};
}  // namespace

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
    if (!context.catalog || !context.fields) return {};
    int maxFeatures = context.catalog->GetMaxFeaturesPerBlock();
    RecordExportDef def;
    def.columns = FeatureColumns(*context.fields, maxFeatures);
    def.section = FeatureSection(maxFeatures);
    def.progressText = "%d Merkmale geschrieben";
    def.endMessage = "%d Merkmale wurden in die Datei geschrieben.";
    def.errorText = ErrorTexts::kFeatureExport;
    const std::vector<CString>& c = def.columns;
    def.writeArticle = [&c, maxFeatures](const CSet& article, RecordSink& sink) {
        const C_BME_Product& p = article.m_product;
        for (int k = 0; k < p.m_features.m_nCount; ++k) {
            const C_BME_Product_Features* block = p.m_features.GetAt(k);
            if (!block) break;
            sink.Begin();
            sink.Set(c[0], p.m_strSupplierPid);
            sink.Set(c[1], CTool::IntToText(k + 1));
            sink.Set(c[2], block->m_strReferenceFeatureSystemName);
            sink.Set(c[3], block->m_strReferenceFeatureGroupId);
            sink.Set(c[4], block->m_strReferenceFeatureGroupName);
            for (int n = 0; n < block->m_featureList.m_nCount && n < maxFeatures; ++n) {
                const C_BME_Feature* f = block->m_featureList.GetAt(n);
                if (!f) break;
                const CString* group = &c[size_t(5 + 4 * n)];
                sink.Set(group[0], f->m_strFName);
                sink.Set(group[1], f->m_strFValue);
                sink.Set(group[2], f->m_strFUnit);
                sink.Set(group[3], f->m_strFValueDetails);
            }
            if (!sink.End()) return false;
        }
        return true;
    };
    return RunRecordExport(def, context);
}
