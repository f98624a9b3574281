#pragma once
// The article export: every checked article of the catalogue as one record of
// a CSV, TXT or Excel file, with its prices, documents, packing units,
// surcharges and catalogue groups as repeated column groups. The document's
// command (OnExportArticles) and the command-line job "/out:csv:tab:" call
// ExportArticles; in batch mode nothing waits for the user.

#include <cstdint>
#include <functional>

#include "platform/CString.h"

class CSetCtrl;
class CBMECatData;
class CIniEx;
class CModulCSV;
class CsvColumnChooser;

// Sizes of the repeated column groups, over all nodes (checked or not).
struct ArticleLayout {
    int prices = 0;        // P: most prices of one article, over all its price blocks
    int documents = 0;     // M: most MIME entries
    int packingUnits = 0;  // V: most UDX.EDXF packing units
    int surcharges = 0;    // Z: most UDX.EDXF surcharges
    int groupLevels = 0;   // G: deepest group, by where it stands in the tree (its chain of ancestors)

    static ArticleLayout Of(CSetCtrl& catalog);
    // The "csv.ini" section of this layout: "Export Artikel (P;M;V;Z;G)".
    CString Section() const;
};

// Adds the columns of the layout to the engine, in their order: the article
// table's exported fields of each group times the group's repetitions, and 3
// per group level (33 + 11 P + 5 M + 12 + 9 V + 10 Z + 3 G).
void AddArticleColumns(CModulCSV& csv, const ArticleLayout& layout);

struct ArticleExportContext {
    CSetCtrl* catalog = nullptr;    // the document's catalogue
    CBMECatData* fields = nullptr;  // the document's field-table lookups (captions)
    bool batch = false;             // job 16: no dialog, no message, write to batchPath
    CString batchPath;
    CString fileBaseName;            // proposed file name without extension
    bool excelInstalled = true;      // offer .xlsx and .xls in the file dialog
    CIniEx* mainSettings = nullptr;  // "dateipfad" / "excel_speichern": the last folder
    // Opens the written file with its application; a result of 32 or below is
    // an error code. Unset: nothing is opened.
    std::function<int(const CString& path)> openFile;
    // Shows the column dialog (true for OK); unset: passed over as if confirmed.
    std::function<bool(CsvColumnChooser& chooser)> columnDialog;
};

enum class ArticleExportResult {
    Cancelled,  // the column dialog or the file dialog was cancelled: nothing written
    NotOpened,  // the target could not be opened (the user was told)
    Written,    // the file was written (also after a cancel during writing)
    Failed,     // an error ended the export (the user was told); no file was put in place
};

struct ArticleExportOutcome {
    ArticleExportResult result = ArticleExportResult::Cancelled;
    int written = 0;    // articles written
    int64_t cells = 0;  // cells written into a workbook (header included)
    CString path;
};

ArticleExportOutcome ExportArticles(const ArticleExportContext& context);

// For an export's catch-all handler: a file that could not be written (a full
// disk, a refused target) is told with its reason; anything else is a fault of
// the program and goes to the error report with code and text.
void ReportExportException(int code, const CString& programErrorText);

class CModulCSV;
// The target of an export: the job's path in a batch run, else the save dialog
// (which remembers its folder); then opens it. False when the user cancelled or
// the file could not be opened (out.result says which); out.path is set.
bool OpenExportTarget(CModulCSV& csv, const ArticleExportContext& ctx, ArticleExportOutcome& out);

// The end of an interactive export: the end message (one %d, the records
// written); after at least one record written to a file whose name holds
// ".csv" or ".xls", with the question whether to start Excel, which on yes
// opens the file.
void ReportExportEnd(const ArticleExportContext& ctx, const CString& path, int written, const char* endMessage);
