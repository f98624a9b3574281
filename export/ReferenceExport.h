#pragma once
// The reference export: one record per PRODUCT_REFERENCE of every checked
// article. The document's command and the command-line job "/out:csv:verw:"
// call ExportReferences; in batch mode nothing waits for the user.

#include <vector>

#include "export/ArticleExport.h"
#include "platform/CString.h"

class CBMECatData;

// The six columns, in order.
std::vector<CString> ReferenceColumns(CBMECatData& fields);
inline constexpr const char* kReferenceSection = "Export Verweise";

ArticleExportOutcome ExportReferences(const ArticleExportContext& context);
