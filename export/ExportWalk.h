#pragma once
// The walk of the exports that write the checked articles (articles, features,
// references, database rows): the catalogue's nodes in list order under the
// progress window "Ausgabedatei wird erzeugt ", which shows every tenth node
// how many articles are written and how far the walk is; its cancel button
// ends the walk after the message "Ausgabe wird abgebrochen!".

#include <functional>

#include "base/CProgressWnd.h"

class CSet;
class CSetCtrl;

class ExportWalk {
public:
    enum class End { Done, Cancelled, Stopped };

    // Shows the progress window; checkpoint: the crash checkpoint of the export.
    explicit ExportWalk(int checkpoint);

    // progressText: a format with one %d, the articles written so far
    // (written); eachNode (may be empty): every node met, before its article
    // is written; writeArticle: every checked article, false to stop the walk.
    End Run(CSetCtrl& catalog, const char* progressText, const std::function<int()>& written,
            const std::function<void(CSet&)>& eachNode, const std::function<bool(CSet&)>& writeArticle);

private:
    CProgressWnd m_progress;
};
