#pragma once
// The feature export: one record per PRODUCT_FEATURES block of every checked
// article, with the block's classification and its features side by side in
// groups of four columns. The document's command and the command-line job
// "/out:csv:merk:" call ExportFeatures; in batch mode nothing waits for the user.

#include <vector>

#include "export/ArticleExport.h"
#include "platform/CString.h"

class CBMECatData;

// The columns for blocks of at most maxFeatures features: the five base
// columns, then per feature n "n. Merkmal: " with the four feature captions.
std::vector<CString> FeatureColumns(CBMECatData& fields, int maxFeatures);
// "Export Merkmal (F)": each maximum keeps its own column choice.
CString FeatureSection(int maxFeatures);

ArticleExportOutcome ExportFeatures(const ArticleExportContext& context);
