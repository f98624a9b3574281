// The HTTP client against the tests' own server on 127.0.0.1.

#include <gtest/gtest.h>

#include <string>

#include "platform/Http.h"
#include "support/TestHttpServer.h"

namespace {

// Reads the whole body in blocks of `block` bytes; false when a read fails.
bool ReadAll(http::Response& r, std::string& body, size_t block = 4096) {
    std::string buf(block, '\0');
    for (;;) {
        long n = r.Read(buf.data(), buf.size());
        if (n < 0) return false;
        if (n == 0) return true;
        body.append(buf.data(), size_t(n));
    }
}

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
    return s;
}

}  // namespace

TEST(Http, OnlyHttpsOrLoopbackAddressesAreFetched) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://updates.example.org/updates/x.txt", true},
        {"HTTPS://Example.ORG/", true},
        {"http://127.0.0.1:8080/ReadMe.txt", true},
        {"http://127.9.8.7/", true},
        {"http://[::1]:81/", true},
        {"http://example.org/", false},
        {"http://localhost/", false},  // a name, resolved by whoever answers
        {"http://127.0.0.1.example.org/", false},
        {"http://10.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"updates/Pelmora/ReadMe.txt", false},  // the empty server setting
        {"", false},
        {"https://", false},
    };
    for (const Case& c : cases) EXPECT_EQ(http::IsAllowedUrl(c.url), c.allowed) << c.url;

    EXPECT_EQ(http::CanonicalizeUrl("HTTPS://Example.ORG/a/./b/../c d.txt"), "https://Example.ORG/a/c%20d.txt");
    EXPECT_EQ(http::CanonicalizeUrl("no address"), "");
}

TEST(Http, RefusedAddressesSendNothing) {
    TestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    http::Session session("Update_Suche");
    int error = 0;
    // the tests' server under a name instead of the loopback address: refused before any request
    EXPECT_EQ(session.Open("http://localhost:" + CString(std::to_string(server.Port())) + "/x", &error), nullptr);
    EXPECT_EQ(error, http::kErrorAddressRefused);
    EXPECT_EQ(session.Open("updates/Pelmora/ReadMe.txt", &error), nullptr);
    EXPECT_EQ(error, http::kErrorAddressMalformed);
    EXPECT_TRUE(server.Requests().empty());
}

TEST(Http, StatusLengthAndBody) {
    TestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    const std::string big = Pattern(1500 * 1000);  // more than the client holds back before pausing
    server.Route("/text", {200, "Programmhistory\n"});
    server.Route("/empty", {200, ""});
    server.Route("/big", {200, big});
    server.Route("/nolength", {200, "no length", false});
    http::Session session("Update_Suche");

    struct Case {
        const char* path;
        long status;
        int64_t length;
        std::string body;
        size_t block;
    } cases[] = {
        {"text", 200, 16, "Programmhistory\n", 4096},         {"empty", 200, 0, "", 4096},
        {"big", 200, int64_t(big.size()), big, 1000},         {"nolength", 200, -1, "no length", 4096},
        {"missing", 404, 22, "<html>not found</html>", 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int error = -1;
        auto r = session.Open(CString(server.Url() + c.path), &error);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(r->Status(), c.status);
        EXPECT_EQ(r->IsSuccess(), c.status == 200);
        EXPECT_EQ(r->ContentLength(), c.length);
        std::string body;
        EXPECT_TRUE(ReadAll(*r, body, c.block));
        EXPECT_TRUE(body == c.body) << body.size() << " bytes instead of " << c.body.size();
        EXPECT_EQ(r->Read(&body[0], 1), 0) << "the end stays the end";
    }
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests()[0].agent, "Update_Suche");
}

TEST(Http, BrokenTransfersFail) {
    TestHttpServer server;
    ASSERT_TRUE(server.IsRunning());
    TestHttpServer::Reply cut{200, Pattern(100000)};
    cut.sendBytes = 30000;
    server.Route("/cut", cut);
    // held back far longer than any test runs: only the reader's own giving
    // up ends the wait
    TestHttpServer::Reply slow{200, "late"};
    slow.pauseMs = 3'600'000;
    server.Route("/slow", slow);
    http::Session session("Update_Suche");

    // a body that ends before its announced length
    auto r = session.Open(CString(server.Url() + "cut"));
    ASSERT_NE(r, nullptr);
    std::string body;
    EXPECT_FALSE(ReadAll(*r, body));
    EXPECT_LE(body.size(), 30000u);
    EXPECT_EQ(r->Error(), 18);  // libcurl's "partial file"

    // a reader that gives up while the server keeps the body back
    r = session.Open(CString(server.Url() + "slow"));
    ASSERT_NE(r, nullptr);
    int idleCalls = 0;
    char buf[16];
    EXPECT_EQ(r->Read(buf, sizeof buf, [&] { return ++idleCalls < 3; }), -1);
    EXPECT_EQ(r->Error(), http::kErrorCancelled);
    EXPECT_EQ(idleCalls, 3);

    // nobody listening
    int error = 0;
    int port = server.Port();
    {
        TestHttpServer other;  // a port that was free a moment ago
        port = other.Port();
    }
    EXPECT_EQ(session.Open(CString("http://127.0.0.1:" + std::to_string(port) + "/x"), &error), nullptr);
    EXPECT_EQ(error, 7);  // libcurl's "could not connect"
}
