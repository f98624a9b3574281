#pragma once
// Writing the nodes of a large catalogue into an archive is mostly waiting
// for memory: each node's fields, elements and texts lie in places of their
// own. So the nodes to write are cut into runs that other threads make into
// bytes, while the calling thread walks on and hands the bytes to the archive
// in list order. A run whose thread has not started yet when its bytes are due
// (a busy machine) is made by the calling thread itself, so writing never
// waits for a thread to be scheduled. Only a few runs are in flight at once,
// and their buffers are used again, so the extra memory stays at a megabyte
// or two whatever the size of the catalogue. The nodes are only read
// meanwhile; nothing may change them until Finish returns (or the writer is
// gone).

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/CArchive.h"

class CSet;

class CNodeRunWriter {
public:
    // Writes one node into ar; next is the node written after it in the same
    // run (null at its end), whose memory the function may ask for ahead.
    using WriteNode = std::function<void(CArchive& ar, CSet& node, CSet* next)>;

    CNodeRunWriter(CArchive& ar, WriteNode writeNode);
    // Runs still in flight (a write failed) are waited for: their threads
    // may read nodes the caller frees afterwards.
    ~CNodeRunWriter();
    CNodeRunWriter(const CNodeRunWriter&) = delete;
    CNodeRunWriter& operator=(const CNodeRunWriter&) = delete;

    // The next node in file order.
    void Add(CSet* node);
    // Writes what is left; rethrows what the making of a run threw.
    void Finish();

    // Whether count nodes are worth the threads on this machine.
    static bool Worthwhile(size_t count);

private:
    struct Run;
    void Launch();
    void WriteFirst();

    CArchive& m_ar;
    WriteNode m_writeNode;
    std::vector<CSet*> m_run;
    std::vector<std::vector<unsigned char>> m_spare;  // buffers of runs written
    std::deque<std::unique_ptr<Run>> m_inFlight;
    std::vector<std::unique_ptr<Run>> m_retired;  // made here, their threads not yet through
};
