#include "export/ReferenceExport.h"

#include "base/CTool.h"
#include "base/ErrorReport.h"
#include "export/RecordExport.h"
#include "model/CSet.h"
#include "model/FieldTables.h"

std::vector<CString> ReferenceColumns(CBMECatData& fields) {
    std::vector<CString> columns;
    for (const char* e : {"SUPPLIER_PID", "PRODUCT_REFERENCE", "REFERENCE_TYPE", "REFERENCE_QUANTITY",
                          "REFERENCE_PROD_ID_TO", "REFERENCE_DESCR"})
        columns.push_back(fields.GetFieldCaption(e));
    return columns;
}

ArticleExportOutcome ExportReferences(const ArticleExportContext& context) {
    if (!context.catalog || !context.fields) return {};
    RecordExportDef def;
    def.columns = ReferenceColumns(*context.fields);
    def.section = kReferenceSection;
    def.progressText = "%d Verweise geschrieben";
    def.endMessage = "%d Verweise wurden in die Datei geschrieben.";
    def.errorText = ErrorTexts::kReferenceExport;
    const std::vector<CString>& c = def.columns;
    def.writeArticle = [&c](const CSet& article, RecordSink& sink) {
        const C_BME_Product& p = article.m_product;
        for (int k = 0; k < p.m_references.m_nCount; ++k) {
            const C_BME_Product_Reference* r = p.m_references.GetAt(k);
            if (!r) break;
            sink.Begin();
            sink.Set(c[0], p.m_strSupplierPid);
            sink.Set(c[1], CTool::IntToText(k + 1));
            sink.Set(c[2], r->m_strReferenceType);
            sink.Set(c[3], CTool::IntToText(r->m_nReferenceQuantity));
            sink.Set(c[4], r->m_strProdIdTo);
            sink.Set(c[5], r->m_strReferenceDescr);
            if (!sink.End()) return false;
        }
        return true;
    };
    return RunRecordExport(def, context);
}
