// The snapshot undo buffer with a small fake document behind the snapshot hook,
// and the Undo and Redo commands' texts and handlers.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "base/CUndo.h"
#include "base/ErrorReport.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"

namespace {

// A document whose whole content is one number.
class FakeDoc : public CUndo {
public:
    FakeDoc() : CUndo(3, 32768) {}

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << state;
        } else {
            ++loads;
            if (failLoad) throw CArchiveException(CArchiveException::endOfFile);
            ar >> state;
        }
    }
    // The current content as a snapshot.
    std::unique_ptr<CMemFile> Snapshot() {
        auto file = std::make_unique<CMemFile>();
        CArchive ar(file.get(), CArchive::store);
        Serialize(ar);
        ar.Close();
        return file;
    }
    // An edit: new content, recorded with its description.
    void Edit(int32_t value, const char* description) {
        state = value;
        PushUndo(Snapshot(), description);
    }

    int32_t state = 0;
    int loads = 0;
    bool failLoad = false;
};

}  // namespace

TEST(CUndo, UndoAndRedoWalkTheSnapshots) {
    FakeDoc doc;
    for (int v = 1; v <= 5; ++v) doc.Edit(v * 10, CString("Schritt ") + char('0' + v));
    // the current state and three earlier ones
    EXPECT_EQ(doc.GetUndoCount(), 4);
    EXPECT_EQ(doc.GetUndoDescription(), "Schritt 5");

    struct Step {
        bool redo;
        int result;
        int32_t state;       // the document afterwards
        const char* handed;  // the description handed to the caller ("" when nothing happened)
        int undoCount, redoCount, position;
    } steps[] = {
        {false, 0, 40, "Schritt 5", 3, 1, -2}, {false, 0, 30, "Schritt 4", 2, 2, -3},
        {false, 0, 20, "Schritt 3", 1, 3, -4}, {false, -1, 20, "", 1, 3, -4},  // the oldest state stays
        {true, 0, 30, "Schritt 3", 2, 2, -3},  {true, 0, 40, "Schritt 4", 3, 1, -2},
        {true, 0, 50, "Schritt 5", 4, 0, -1},  {true, -1, 50, "", 4, 0, -1},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        CString handed;
        EXPECT_EQ(s.redo ? doc.RedoStep(handed) : doc.UndoStep(handed), s.result);
        EXPECT_EQ(doc.state, s.state);
        EXPECT_EQ(handed, s.handed);
        EXPECT_EQ(doc.GetUndoCount(), s.undoCount);
        EXPECT_EQ(doc.GetRedoCount(), s.redoCount);
        EXPECT_EQ(doc.GetPosition(), s.position);
    }

    // after an undo, the menu names what the next step undoes and redoes
    CString handed;
    doc.UndoStep(handed);
    UndoMenuState undo = UndoMenuItem(doc), redo = RedoMenuItem(doc);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, "&Rückgängig (Schritt 4)\tStrg+Z"_ansi);
    EXPECT_TRUE(redo.enabled);
    EXPECT_EQ(redo.text, "&Wiederherstellen (Schritt 5)\tStrg+Y");
}

TEST(CUndo, FewerLevelsTrimSnapshotsAndTheirDescriptions) {
    FakeDoc doc;
    for (int v = 1; v <= 4; ++v) doc.Edit(v, CString("s") + char('0' + v));
    CString handed;
    doc.UndoStep(handed);  // undo: s4, s3, s2 / redo: s4
    doc.SetUndoLevels(1);  // two passes: the undo list loses two, the redo list one
    EXPECT_EQ(doc.GetUndoCount(), 1);
    EXPECT_EQ(doc.GetRedoCount(), 0);
    EXPECT_EQ(doc.GetUndoDescription(), "s3");
    EXPECT_EQ(doc.GetRedoDescription(), "") << "no description outlives its snapshot";
    EXPECT_EQ(doc.GetDisableCount(), 0);

    // with one level: the current state and one earlier one
    doc.Edit(5, "s5");
    doc.Edit(6, "s6");
    EXPECT_EQ(doc.GetUndoCount(), 2);
    EXPECT_EQ(doc.UndoStep(handed), 0);
    EXPECT_EQ(handed, "s6");
    EXPECT_EQ(doc.state, 5);
    EXPECT_EQ(doc.GetUndoDescription(), "s5");
}

TEST(CUndo, SwitchedOffAsTheDocumentDoesIt) {
    FakeDoc doc;
    doc.SetUndoLevels(0);
    EXPECT_EQ(doc.GetDisableCount(), 1);
    EXPECT_EQ(doc.GetLevels(), 0);
    EXPECT_EQ(doc.GetUndoCount() + doc.GetRedoCount(), 0);
    EXPECT_EQ(doc.GetPosition(), -1);
    EXPECT_EQ(doc.GetGrowSize(), 32768);

    UndoMenuState undo = UndoMenuItem(doc), redo = RedoMenuItem(doc);
    EXPECT_FALSE(undo.enabled);
    EXPECT_EQ(undo.text, "&Rückgängig\tStrg+Z"_ansi);
    EXPECT_FALSE(redo.enabled);
    EXPECT_EQ(redo.text, "&Wiederherstellen\tStrg+Y");

    // Ctrl+Z and Ctrl+Y change nothing
    int rebuilds = 0;
    ScopedUi<ScriptedUi> ui;
    RunUndoCommand(doc, [&] { ++rebuilds; });
    RunRedoCommand(doc, [&] { ++rebuilds; });
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(doc.loads, 0);
    EXPECT_TRUE(ui->Calls().empty());

    // switching on again takes the counter back, never below 0
    doc.SetUndoLevels(3);
    doc.SetUndoLevels(3);
    EXPECT_EQ(doc.GetDisableCount(), 0);
}

TEST(CUndo, CommandsRebuildTheTreeAndReportFailures) {
    FakeDoc doc;
    doc.Edit(1, "a");
    doc.Edit(2, "b");
    int rebuilds = 0;
    auto rebuild = [&] { ++rebuilds; };
    {
        ScopedUi<ScriptedUi> ui;
        RunUndoCommand(doc, rebuild);
        EXPECT_EQ(doc.state, 1);
        RunRedoCommand(doc, rebuild);
        EXPECT_EQ(doc.state, 2);
        EXPECT_EQ(rebuilds, 2);
        EXPECT_TRUE(ui->Calls().empty());
    }
    struct Case {
        bool redo;
        unsigned code;
        const char* text;
    } cases[] = {{false, ErrorCodes::kUndo, ErrorTexts::kUndo}, {true, ErrorCodes::kRedo, ErrorTexts::kRedo}};
    for (const Case& c : cases) {
        ScopedUi<ScriptedUi> ui;
        doc.failLoad = true;
        rebuilds = 0;
        if (c.redo) RunRedoCommand(doc, rebuild);
        else RunUndoCommand(doc, rebuild);
        doc.failLoad = false;
        auto errors = ui->CallsOf(ScriptedUi::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].code, int(c.code));
        EXPECT_EQ(errors[0].text, c.text);
        EXPECT_EQ(rebuilds, 0);
    }
    // a rebuild that throws is reported the same way
    ScopedUi<ScriptedUi> ui;
    RunUndoCommand(doc, [] { throw std::runtime_error("tree"); });
    ASSERT_EQ(ui->CallsOf(ScriptedUi::Kind::Error).size(), 1u);
    EXPECT_EQ(ui->CallsOf(ScriptedUi::Kind::Error)[0].code, int(ErrorCodes::kUndo));
}
