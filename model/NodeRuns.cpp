#include "model/NodeRuns.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "model/CSet.h"
#include "platform/CFile.h"

namespace {
constexpr size_t kRunNodes = 256;
constexpr size_t kRunBytes = 320 * 1024;  // a run's records: some 250 KB of a typical work file
constexpr size_t kInFlight = 8;
}  // namespace

struct CNodeRunWriter::Run {
    const WriteNode* writeNode = nullptr;
    std::vector<CSet*> nodes;
    std::vector<unsigned char> bytes;  // a buffer of an earlier run at first
    std::atomic<bool> taken{false};    // by its thread or by the writing one
    std::future<void> thread;

    // Makes the bytes unless another thread took the run.
    bool Make() {
        if (taken.exchange(true)) return false;
        bytes.clear();
        CMemFile mem(std::move(bytes));
        {
            CArchive ar(&mem, CArchive::store, 16 * 1024);
            for (size_t i = 0; i < nodes.size(); ++i) {
                // the node after the next is asked for while this one is written
                if (i + 2 < nodes.size()) {
                    const char* node = reinterpret_cast<const char*>(nodes[i + 2]);
                    for (size_t line = 0; line < sizeof(CSet); line += 64) __builtin_prefetch(node + line);
                }
                (*writeNode)(ar, *nodes[i], i + 1 < nodes.size() ? nodes[i + 1] : nullptr);
            }
            ar.Close();
        }
        bytes = mem.Detach();
        return true;
    }
};

CNodeRunWriter::CNodeRunWriter(CArchive& ar, WriteNode writeNode) : m_ar(ar), m_writeNode(std::move(writeNode)) {
    m_run.reserve(kRunNodes);
}

CNodeRunWriter::~CNodeRunWriter() {
    // after a failure nobody writes the runs still in flight: their threads
    // need not make them (each run's future then waits only for a thread
    // that finds its run taken)
    for (auto& run : m_inFlight) run->taken = true;
}

bool CNodeRunWriter::Worthwhile(size_t count) {
    return count >= 4 * kRunNodes && std::thread::hardware_concurrency() >= 2;
}

void CNodeRunWriter::Add(CSet* node) {
    m_run.push_back(node);
    if (m_run.size() == kRunNodes) Launch();
}

void CNodeRunWriter::Finish() {
    Launch();
    while (!m_inFlight.empty()) WriteFirst();
}

void CNodeRunWriter::Launch() {
    if (m_run.empty()) return;
    if (m_inFlight.size() >= kInFlight) WriteFirst();
    auto run = std::make_unique<Run>();
    run->writeNode = &m_writeNode;
    run->nodes.swap(m_run);
    m_run.reserve(kRunNodes);
    if (!m_spare.empty()) {
        run->bytes = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        // room for the run's records at once, so that its buffer does not
        // grow step by step in the thread's own heap
        run->bytes.reserve(kRunBytes);
    }
    Run* r = run.get();
    try {
        r->thread = std::async(std::launch::async, [r] { r->Make(); });
    } catch (const std::system_error&) {
        // no thread to be had: this thread makes the bytes when they are due
    }
    m_inFlight.push_back(std::move(run));
}

void CNodeRunWriter::WriteFirst() {
    std::unique_ptr<Run> run = std::move(m_inFlight.front());
    m_inFlight.pop_front();
    const bool madeHere = run->Make();
    if (!madeHere && run->thread.valid()) run->thread.get();  // made there: waits, rethrows
    m_ar.Write(run->bytes.data(), run->bytes.size());
    m_spare.push_back(std::move(run->bytes));
    if (madeHere && run->thread.valid()) {
        // its thread still has to find the run taken; ending the future
        // now would wait for that thread to be scheduled
        std::erase_if(m_retired, [](const std::unique_ptr<Run>& r) {
            return r->thread.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        std::vector<CSet*>().swap(run->nodes);
        m_retired.push_back(std::move(run));
    }
}
