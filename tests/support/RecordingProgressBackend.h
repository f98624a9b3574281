#pragma once
// A progress-window backend for tests without a display: it records what the
// window was told and can play a user who cancels.
//
//   ScopedRecordingProgress progress;        // every CProgressWnd gets a recorder
//   RunTheOperation();
//   EXPECT_EQ(progress->positions, (std::vector<int>{0, 40, 80}));
//
//   progress->cancelAtPump = 3;              // the cancel button at the 3rd pump
//
// One record collects all windows created while the scope lives.

#include <algorithm>
#include <memory>
#include <vector>

#include "base/CProgressWnd.h"

struct ProgressRecord {
    // what the program did
    std::vector<CString> titles;    // caption at creation, one per window
    std::vector<CString> captions;  // every later caption
    std::vector<CString> texts;     // every message text
    std::vector<int> positions;     // every SetProgressPos that reached a window
    std::vector<std::pair<int, int>> ranges;
    std::vector<ProgressLayout> layouts;
    int created = 0, destroyed = 0, shows = 0, hides = 0, pumps = 0, centred = 0;
    std::vector<ProgressPoint> moves;
    bool visible = false;
    ProgressPoint position;   // where the window stands now (GetPosition)
    int taskbarPercent = -1;  // -1: no taskbar progress

    // what the fake platform reports and does
    ProgressMetrics metrics;             // dpi 96, edges 2, screen 1024 x 768
    int charWidth = 8, lineHeight = 16;  // MeasureText: longest line x lines
    int captionCharWidth = 0;            // CaptionWidth: characters x this (0: the platform cannot tell)
    bool failCreate = false;             // the window cannot be created
    int cancelAtPump = 0;                // the n-th Pump (1-based) presses the cancel button
    int escapeAtPump = 0;                // the n-th Pump (1-based) sees Escape
};

class RecordingProgressBackend : public IProgressBackend {
public:
    explicit RecordingProgressBackend(std::shared_ptr<ProgressRecord> record) : r(std::move(record)) {}

    bool Create(const CString& caption, const CString&, std::function<void()> onCancel) override {
        if (r->failCreate) return false;
        ++r->created;
        r->titles.push_back(caption);
        m_onCancel = std::move(onCancel);
        return true;
    }
    void Destroy() override {
        ++r->destroyed;
        r->visible = false;
        m_onCancel = nullptr;
    }
    void SetCaption(const CString& caption) override { r->captions.push_back(caption); }
    void SetText(const CString& text) override { r->texts.push_back(text); }
    void SetRange(int lower, int upper) override { r->ranges.emplace_back(lower, upper); }
    void SetPos(int pos) override { r->positions.push_back(pos); }
    void Show() override {
        ++r->shows;
        r->visible = true;
    }
    void Hide() override {
        ++r->hides;
        r->visible = false;
    }
    bool IsVisible() const override { return r->visible; }
    ProgressMetrics Metrics() override { return r->metrics; }
    ProgressSize MeasureText(const CString& text) override {
        int lines = 1, longest = 0, current = 0;
        for (int i = 0; i < text.GetLength(); ++i) {
            if (text[i] == '\n') {
                ++lines;
                current = 0;
            } else {
                longest = std::max(longest, ++current);
            }
        }
        return {longest * r->charWidth, lines * r->lineHeight};
    }
    int CaptionWidth(const CString& caption) override { return caption.GetLength() * r->captionCharWidth; }
    void ApplyLayout(const ProgressLayout& layout) override { r->layouts.push_back(layout); }
    ProgressPoint GetPosition() override { return r->position; }
    void Move(int x, int y) override {
        r->moves.push_back({x, y});
        r->position = {x, y};
    }
    void Centre() override {
        ++r->centred;
        r->position = {(r->metrics.screen.cx - 390) / 2, (r->metrics.screen.cy - 130) / 2};
    }
    bool Pump(bool cancelOnEscape) override {
        ++r->pumps;
        if (r->pumps == r->cancelAtPump && m_onCancel) m_onCancel();
        return cancelOnEscape && r->pumps == r->escapeAtPump;
    }
    void SetTaskbarProgress(int percent) override { r->taskbarPercent = percent; }
    void EndTaskbarProgress() override { r->taskbarPercent = -1; }
    void ActivateMainWindow() override {}

private:
    std::shared_ptr<ProgressRecord> r;
    std::function<void()> m_onCancel;
};

// Installs the recording backend for the length of a scope.
class ScopedRecordingProgress {
public:
    ScopedRecordingProgress()
        : m_record(std::make_shared<ProgressRecord>()),
          m_installation([record = m_record] { return std::make_unique<RecordingProgressBackend>(record); }) {}
    ScopedRecordingProgress(const ScopedRecordingProgress&) = delete;
    ScopedRecordingProgress& operator=(const ScopedRecordingProgress&) = delete;

    ProgressRecord& operator*() const { return *m_record; }
    ProgressRecord* operator->() const { return m_record.get(); }

private:
    std::shared_ptr<ProgressRecord> m_record;
    CProgressWnd::Installation m_installation;
};
