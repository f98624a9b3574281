#pragma once
// The common road of the exports that write one record per repeated element of
// the checked articles (a feature block, a reference): columns, the column
// dialog with its "csv.ini" section, the save dialog, the progress window and
// the end message, as the article export has them. The feature and the
// reference export only say which columns there are and how the records of one
// article are filled.

#include <functional>
#include <vector>

#include "export/ArticleExport.h"
#include "platform/CString.h"

class CSet;

// Where an export puts the records of one article.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Starts a record with every value empty.
    virtual void Begin() = 0;
    // One value of the record; column is one of RecordExportDef::columns.
    virtual void Set(const CString& column, const CString& value) = 0;
    // Writes the record. False when it could not be taken (a full Excel
    // sheet; the user has been told) and the export must stop.
    virtual bool End() = 0;
};

struct RecordExportDef {
    std::vector<CString> columns;   // every column, in order
    CString section;                // the "csv.ini" section of this layout
    const char* progressText = "";  // "%d ... geschrieben", with the records written so far
    const char* endMessage = "";    // "%d ... wurden in die Datei geschrieben."
    const char* errorText = "";     // shown with the export's error code when anything throws
    // The records of one checked article; false stops the export (End failed).
    std::function<bool(const CSet& article, RecordSink& sink)> writeArticle;
};

// Runs the export; "written" of the outcome counts records, not articles.
ArticleExportOutcome RunRecordExport(const RecordExportDef& def, const ArticleExportContext& context);
