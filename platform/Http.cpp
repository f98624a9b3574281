/*
 * Wraps libcurl for GET downloads that are read piece by piece without a thread of their own.
 * Session::Open checks and canonicalizes the address and puts an easy handle into a multi handle
 * of its own. It drives that handle until the answer starts; Response::Read then pulls body bytes
 * on demand and drives the same handle between reads. OnWrite stores body bytes in pending, which
 * Read drains. When too much is waiting, OnWrite pauses the transfer and Read resumes it as the
 * buffer empties. Only https is allowed, plus plain http to a loopback address, and redirects must
 * go to https.
 */
#include "platform/Http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gio/gio.h>

#include <strings.h>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace http {

namespace {

// call_once runs curl_global_init once per process; every later call returns the stored result, so
// a failed init stays failed.
bool GlobalInit() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

// Scheme and host of an absolute address; false when it has none.
bool SplitUrl(const CString& url, std::string& scheme, std::string& host) {
    // CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so a refused scheme is told apart from a
    // malformed address later, in IsAllowedUrl.
    if (!GlobalInit()) return false;
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* s = nullptr;
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && s && h && *h) {
            scheme = s;
            host = h;
            ok = true;
        }
        curl_free(s);
        curl_free(h);
    }
    curl_url_cleanup(u);
    return ok;
}

}  // namespace

bool IsLoopbackHost(const CString& host) {
    std::string h = host.str();
    // The brackets of an IPv6 literal are stripped, so "[::1]" is tested as "::1".
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    unsigned char addr[16];
    if (inet_pton(AF_INET, h.c_str(), addr) == 1) return addr[0] == 127;
    if (inet_pton(AF_INET6, h.c_str(), addr) == 1) return std::memcmp(addr, &in6addr_loopback, 16) == 0;
    return false;
}

bool IsAllowedUrl(const CString& url) {
    std::string scheme, host;
    if (!SplitUrl(url, scheme, host)) return false;
    if (scheme == "https") return true;
    return scheme == "http" && IsLoopbackHost(CString(host));
}

CString CanonicalizeUrl(const CString& url) {
    if (!GlobalInit()) return CString();
    CURLU* u = curl_url();
    if (!u) return CString();
    CString result;
    // ALLOW_SPACE and URLENCODE let an address with spaces parse and have libcurl percent-encode
    // them; on failure the result stays empty.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE) ==
        CURLUE_OK) {
        char* full = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) result = full;
        curl_free(full);
    }
    curl_url_cleanup(u);
    return result;
}

bool IsNetworkAvailable() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    return monitor && g_network_monitor_get_network_available(monitor);
}

// ---- Response ---------------------------------------------------------------------

struct Response::Impl {
    // Body bytes held back before libcurl is asked to pause the transfer.
    static constexpr size_t kMaxPending = 256 * 1024;

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool attached = false;  // easy is in multi
    char errbuf[CURL_ERROR_SIZE] = {};
    std::string pending;
    size_t pos = 0;         // next byte of pending to hand out
    uint64_t received = 0;  // body bytes taken from libcurl
    bool started = false;   // the first body byte came
    bool answered = false;  // the final response's headers are in
    bool location = false;  // the header block being read names a redirect target
    bool done = false;
    bool paused = false;
    int error = 0;

    ~Impl() {
        if (attached) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }

    size_t Available() const { return pending.size() - pos; }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        // Once 256 KiB wait unread, the chunk is refused and the transfer is paused; pending can
        // exceed the limit by at most one chunk.
        if (self->Available() >= kMaxPending) {
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;  // libcurl hands the same bytes again after the pause
        }
        // Read bytes are dropped only when they make up at least half of pending, so memory moves
        // rarely; for example, pos 600 of 1000 erases 600 bytes and keeps 400.
        if (self->pos > 0 && self->pos >= self->pending.size() / 2) {
            self->pending.erase(0, self->pos);
            self->pos = 0;
        }
        self->pending.append(data, n);
        // Every accepted body byte is counted; Read checks the count against Content-Length at the
        // end.
        self->received += n;
        self->started = true;
        return n;
    }

    // Header lines, to see when the final answer's headers are complete: a
    // block that ends with a redirect libcurl follows, or an interim 1xx, is
    // not the answer yet.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        std::string_view line(data, n);
        // A status line opens a new header block, so a Location seen in an earlier redirect block
        // is forgotten.
        if (line.rfind("HTTP/", 0) == 0) {
            self->location = false;
        } else if (line.size() >= 9 && strncasecmp(line.data(), "location:", 9) == 0) {
            self->location = true;
        } else if (line == std::string_view("\r\n") || line == std::string_view("\n")) {
            // The empty line ends a block. A 100 (below 200) or a 302 with Location is not the
            // answer yet; a 200, a 404 or a 3xx without Location is.
            const long status = self->Status();
            if (status >= 200 && !(status >= 300 && status <= 399 && self->location)) self->answered = true;
        }
        return n;
    }

    // Lets libcurl do what it can now and collects the end of the transfer.
    void Perform() {
        int running = 0;
        // A failure of the multi handle ends the transfer as a receive error.
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            Finish(CURLE_RECV_ERROR);
            return;
        }
        int left = 0;
        // Drains every message; CURLMSG_DONE carries the transfer's own result code.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) Finish(msg->data.result);
    }

    // Sleeps up to ms milliseconds, or less when libcurl's sockets have work.
    void Wait(int ms) { curl_multi_poll(multi, nullptr, 0, ms, nullptr); }

    void Finish(CURLcode result) {
        done = true;
        // Only the first error is kept; later results do not overwrite it.
        if (result != CURLE_OK && error == 0) error = int(result);
    }

    void Resume() {
        if (!paused) return;
        paused = false;
        curl_easy_pause(easy, CURLPAUSE_CONT);  // may deliver held bytes right away
    }

    // Stops the transfer where it stands.
    void Abort(int code) {
        // Once removed, the easy handle is no longer driven; with attached false, the destructor
        // does not remove it again.
        if (attached) curl_multi_remove_handle(multi, easy);
        attached = false;
        done = true;
        if (error == 0) error = code;
    }

    long Status() const {
        long status = 0;
        // This stays 0 until a status line has been received.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
};

Response::Response(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Response::~Response() = default;

long Response::Status() const { return m_impl->Status(); }

int64_t Response::ContentLength() const {
    // -1 when no length is known, including a query that fails.
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_impl->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
    return length < 0 ? -1 : int64_t(length);
}

long Response::Read(void* buf, size_t size, const std::function<bool()>& idle) {
    Impl& d = *m_impl;
    // Asking for 0 bytes returns 0 without driving the transfer; elsewhere 0 means the end of the
    // body.
    if (size == 0) return 0;
    for (;;) {
        if (d.Available() > 0) {
            // For example, 300 bytes waiting and size 100 hand out 100 and move pos to 100.
            size_t n = std::min(size, d.Available());
            std::memcpy(buf, d.pending.data() + d.pos, n);
            d.pos += n;
            // An emptied buffer is reset, so the next OnWrite appends from the start.
            if (d.Available() == 0) {
                d.pending.clear();
                d.pos = 0;
            }
            // Once fewer than 128 KiB wait, a paused transfer goes on; Resume may refill pending
            // at once.
            if (d.Available() < Impl::kMaxPending / 2) d.Resume();
            return long(n);
        }
        // The buffer is empty but the transfer is paused: resume it and look again, because the
        // resume may have delivered bytes.
        if (d.paused) {
            d.Resume();
            continue;
        }
        if (d.done) {
            if (d.error != 0) return -1;
            const int64_t announced = ContentLength();
            // A clean end short of the announced length still fails, as CURLE_PARTIAL_FILE; for
            // example, 1000 announced and 800 received returns -1.
            if (announced >= 0 && d.received < uint64_t(announced)) {
                d.error = CURLE_PARTIAL_FILE;
                return -1;
            }
            return 0;
        }
        d.Perform();
        // Something changed: loop to hand out bytes, report the end or resume.
        if (d.Available() > 0 || d.done || d.paused) continue;
        // idle is asked only while nothing arrived; false aborts with kErrorCancelled and returns
        // -1.
        if (idle && !idle()) {
            d.Abort(kErrorCancelled);
            return -1;
        }
        // Waits at most 100 ms before driving the transfer again, so idle is called again soon
        // while the line is quiet.
        d.Wait(100);
    }
}

int Response::Error() const { return m_impl->error; }

CString Response::ErrorText() const {
    // libcurl's detailed message is used first; otherwise the generic text of the stored code.
    if (m_impl->errbuf[0]) return m_impl->errbuf;
    return m_impl->error ? curl_easy_strerror(CURLcode(m_impl->error)) : "";
}

// ---- Session ----------------------------------------------------------------------

Session::Session(const CString& agent) : m_strAgent(agent), m_bOpen(GlobalInit()) {}
Session::~Session() = default;

std::unique_ptr<Response> Session::Open(const CString& url, int* error) {
    int dummy = 0;
    // error may be null; the codes then go to a local variable.
    int& err = error ? *error : dummy;
    err = 0;
    if (!m_bOpen) {
        err = CURLE_FAILED_INIT;
        return nullptr;
    }
    std::string scheme, host;
    if (!SplitUrl(url, scheme, host)) {
        // Malformed and refused addresses get different codes, so the caller can tell them apart.
        err = kErrorAddressMalformed;
        return nullptr;
    }
    if (!IsAllowedUrl(url)) {
        err = kErrorAddressRefused;
        return nullptr;
    }
    const CString canonical = CanonicalizeUrl(url);
    // True for every http address, since only loopback hosts pass IsAllowedUrl over http, and for
    // https to a loopback host.
    const bool loopback = scheme == "http" || IsLoopbackHost(CString(host));

    auto d = std::make_unique<Response::Impl>();
    d->easy = curl_easy_init();
    d->multi = curl_multi_init();
    // The unique_ptr frees whichever handle was created, because the destructor checks each one
    // for null.
    if (!d->easy || !d->multi) {
        err = CURLE_OUT_OF_MEMORY;
        return nullptr;
    }
    CURL* e = d->easy;
    curl_easy_setopt(e, CURLOPT_URL, canonical.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, m_strAgent.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, d->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Response::Impl::OnWrite);
    // Both callbacks get the Impl; its destructor cleans up the easy handle first, so they never
    // see a freed Impl.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Response::Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, d.get());
    // plain http only where the address is a loopback one (checked above);
    // whatever a server redirects to must be https
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, scheme == "http" ? "http" : "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // At most five redirects are followed.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, m_nConnectTimeout);
    // Less than 1 byte per second for m_nStallTimeout seconds ends the transfer.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, m_nStallTimeout);
    // a proxy would see what is meant for this machine only
    if (loopback) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (curl_multi_add_handle(d->multi, e) != CURLM_OK) {
        err = CURLE_FAILED_INIT;
        return nullptr;
    }
    d->attached = true;

    // Wait for the answer: its headers, its first body byte or the end of the transfer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_nConnectTimeout + m_nStallTimeout);
    for (;;) {
        d->Perform();
        // Any sign of an answer ends the wait, including body bytes or a pause before the headers
        // were judged complete.
        if (d->answered || d->started || d->done || d->paused) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            d->Abort(CURLE_OPERATION_TIMEDOUT);
            break;
        }
        d->Wait(100);
    }
    // No status line means no server answered: the transfer's error, else CURLE_COULDNT_CONNECT,
    // goes to the caller. Any status, 404 included, returns a Response for the caller to judge.
    if (d->Status() == 0) {
        err = d->error ? d->error : int(CURLE_COULDNT_CONNECT);
        return nullptr;
    }
    return std::unique_ptr<Response>(new Response(std::move(d)));
}

}  // namespace http
