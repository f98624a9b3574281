/*
 * Runs the exports' walk over the catalogue nodes under one progress window, handing each node to
 * the caller's callbacks. The constructor sets the crash checkpoint and a range of 0 to 100.
 */
#include "export/ExportWalk.h"

#include <cstdint>

#include "model/CSet.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"

ExportWalk::ExportWalk(int checkpoint) : m_progress(nullptr, "Ausgabedatei wird erzeugt ") {
    m_progress.SetProgressRange(0, 100, 1);
    m_progress.SetWindowSize(1, 300);
    SetCheckpoint(checkpoint);
}

ExportWalk::End ExportWalk::Run(CSetCtrl& catalog, const char* progressText, const std::function<int()>& written,
                                const std::function<void(CSet&)>& eachNode,
                                const std::function<bool(CSet&)>& writeArticle) {
    const int count = catalog.NodeCount();
    int i = -1;
    for (CSet& node : catalog.Nodes()) {
        // The window is updated and its events are pumped only at nodes 0, 10, 20 and so on, so a
        // cancel is noticed only there.
        if (++i % 10 == 0) {
            CString text;
            text.Format(progressText, written());
            m_progress.SetMessageText("%s", text.c_str());
            // The 64-bit product keeps i*100 from overflowing; node 250 of 1000 gives 25.
            m_progress.SetProgressPos(int(int64_t(i) * 100 / count));
            m_progress.PumpMessages(TRUE);
            if (m_progress.m_bCancelled) {
                Ui().AfxMessageBox("Ausgabe wird abgebrochen!", MB_OK);
                return End::Cancelled;
            }
        }
        if (eachNode) eachNode(node);
        // eachNode sees every node, articles or not; a false from writeArticle ends the walk at
        // once as Stopped.
        if (node.IsCheckedArticle() && !writeArticle(node)) return End::Stopped;
    }
    return End::Done;
}
