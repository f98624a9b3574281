// The progress window during a read: cancel, the busy guard, how often the
// window is served.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bench/GenBmecat.h"
#include "platform/BusyGuard.h"
#include "reader/ReaderTestSupport.h"
#include "support/RecordingProgressBackend.h"
#include "support/ScriptedUi.h"

using namespace readertest;

namespace {

// A user who takes his time: every pump lasts 55 ms, so the reader serves the
// window again at its next chance; the busy guard is looked at each time.
class SlowBackend : public RecordingProgressBackend {
public:
    SlowBackend(std::shared_ptr<ProgressRecord> r, int* pNotBusy)
        : RecordingProgressBackend(std::move(r)), m_pNotBusy(pNotBusy) {}
    bool Pump(bool cancelOnEscape) override {
        if (!BusyGuard::IsBusy()) ++*m_pNotBusy;
        std::this_thread::sleep_for(std::chrono::milliseconds(55));
        return RecordingProgressBackend::Pump(cancelOnEscape);
    }

private:
    int* m_pNotBusy;
};

std::string Articles(int n) {
    std::string inner;
    for (int i = 0; i < n; ++i)
        inner += "<PRODUCT>\n<SUPPLIER_PID>P" + std::to_string(i) +
                 "</SUPPLIER_PID>\n<PRODUCT_DETAILS>\n<DESCRIPTION_SHORT>d</DESCRIPTION_SHORT>\n"
                 "<KEYWORD>k</KEYWORD>\n</PRODUCT_DETAILS>\n</PRODUCT>\n";
    return InNewCatalog(inner);
}

}  // namespace

TEST(ReaderProgress, CancelKeepsWhatWasReadAndReportsTheOpenElements) {
    ScopedUi<ScriptedUi> ui;
    auto record = std::make_shared<ProgressRecord>();
    record->cancelAtPump = 5;
    int notBusy = 0;
    auto progress = std::make_unique<CProgressWnd::Installation>([&] { return std::make_unique<SlowBackend>(record, &notBusy); });

    Outcome o = ReadBytes(Articles(400));
    progress.reset();

    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(record->pumps, 5) << "no step serves the window after the cancel";
    auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Einlesevorgang wird abgebrochen!");
    // the read stopped among the articles; each open element reports
    int articles = o.Count(NODE_ARTICLE);
    EXPECT_GT(articles, 5);
    EXPECT_LT(articles, 400);
    std::string m = o.Messages();
    EXPECT_NE(m.find("Formatfehler: <T_NEW_CATALOG> wurde nicht abgeschlossen\r\nZeile 2: Formatfehler: <BMECAT> "
                     "wurde nicht abgeschlossen"),
              std::string::npos)
        << m;
    EXPECT_EQ(m.rfind("\r\nZeile ", 0), 0u);

    // one window, titled, told the progress, destroyed; the catalogue was
    // guarded for the whole read
    EXPECT_EQ(record->created, 1);
    EXPECT_EQ(record->destroyed, 1);
    ASSERT_EQ(record->titles.size(), 1u);
    EXPECT_EQ(record->titles[0], "BMEcat Daten werden eingelesen ");
    ASSERT_FALSE(record->texts.empty());
    EXPECT_NE(record->texts.back().Find(" Elemente verarbeitet"), -1);
    EXPECT_EQ(notBusy, 0);
    EXPECT_FALSE(BusyGuard::IsBusy());
}

TEST(ReaderProgress, TheWindowIsServedAtMostEvery50Milliseconds) {
    std::string dir = testenv::MakeTempDir("progress");
    std::string path = dir + "/gross.xml";
    ASSERT_TRUE(genbmecat::WriteCatalogue(path, 3000, genbmecat::Spelling::V2005));
    ScopedRecordingProgress progress;
    // pumps counted against the time the read took: a busy machine makes the
    // read slower and the bound only wider
    auto t0 = std::chrono::steady_clock::now();
    Outcome o = ReadPath(path);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.Count(NODE_ARTICLE), 3000);
    EXPECT_GE(progress->pumps, 1);
    EXPECT_LE(progress->pumps, 2 + int(ms / 50)) << "read took " << ms << " ms";
}
