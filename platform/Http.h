#pragma once
// A small HTTP client over libcurl for the update check: a text request, a
// download read block by block (so the caller can show progress and cancel),
// the announced content length and the status.
//
// Only https is spoken, with the server's certificate and host name checked.
// Plain http is accepted only for a literal loopback address (127.x.x.x, ::1),
// where nothing leaves the machine; the tests run their server there.
// Redirects are followed to https addresses only. The proxy comes from the
// usual environment variables (https_proxy, no_proxy ...), except for loopback
// addresses, which are always reached directly.
//
//     http::Session session("Update_Suche");
//     int error = 0;
//     std::unique_ptr<http::Response> r = session.Open(url, &error);
//     if (!r) ...                     // no connection (error: libcurl's code)
//     if (!r->IsSuccess()) ...        // the server answered 404, 500 ...
//     char buf[4096];
//     for (long n; (n = r->Read(buf, sizeof buf)) > 0;) ...
//     if (n < 0) ...                  // the transfer broke off (r->Error())

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/CString.h"

namespace http {

// Error codes besides libcurl's own (which are small positive numbers).
inline constexpr int kErrorAddressRefused = 1;    // libcurl's "unsupported protocol"
inline constexpr int kErrorAddressMalformed = 3;  // libcurl's "URL malformed"
inline constexpr int kErrorCancelled = 42;        // libcurl's "aborted by callback"

// True for an address the client may fetch: https with a host, or http with a
// literal loopback address as host. Empty and relative addresses are refused.
bool IsAllowedUrl(const CString& url);

// The address in its canonical form (scheme in lower case, "." and ".."
// segments resolved, blanks and other unsafe characters percent-encoded);
// "" when it cannot be parsed.
CString CanonicalizeUrl(const CString& url);

// True for a literal loopback address: 127.0.0.0/8 or ::1 (with or without brackets).
bool IsLoopbackHost(const CString& host);

// Whether the system has a network connection, as GIO's network monitor sees
// it (a default route or a network manager that says so).
bool IsNetworkAvailable();

class Response {
public:
    ~Response();
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    // The HTTP status of the final response (after redirects); 0 when none came.
    long Status() const;
    bool IsSuccess() const {
        long s = Status();
        return s >= 200 && s <= 299;
    }
    // The announced length of the body, -1 when the server announced none.
    int64_t ContentLength() const;

    // Reads the next bytes of the body into buf, waiting until some arrive:
    // > 0 the number of bytes, 0 the body has ended completely, -1 the transfer
    // failed (Error() tells why). A body that ends before its announced length
    // is a failure. While it waits, idle (when given) is called about every
    // 100 ms; when idle returns false the transfer is given up (kErrorCancelled).
    long Read(void* buf, size_t size, const std::function<bool()>& idle = {});

    // libcurl's code of the failure, 0 while there is none.
    int Error() const;
    // libcurl's description of it (English, for logs).
    CString ErrorText() const;

    struct Impl;

private:
    friend class Session;
    explicit Response(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

class Session {
public:
    // agent: the User-Agent of every request.
    explicit Session(const CString& agent);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when libcurl could not be initialised.
    bool IsOpen() const { return m_bOpen; }

    // Sends a GET request and waits until the server has answered (the status
    // and headers are in, the body starts or is empty). Null when the address
    // is not allowed or no answer came (no connection, no name resolution,
    // certificate refused, time-out); *error then holds the code.
    std::unique_ptr<Response> Open(const CString& url, int* error = nullptr);

private:
    CString m_strAgent;
    bool m_bOpen = false;
    // time limits in seconds: connecting, and a transfer that moves no byte
    long m_nConnectTimeout = 30;
    long m_nStallTimeout = 60;
};

}  // namespace http
