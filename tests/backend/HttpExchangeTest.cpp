/*
 * Sends the same raw bytes to a backend called in process and to one listening on a socket, and
 * checks both against one table of statuses. The in-process side returns an exchange for each
 * request it answered, so its whole list is compared, while the socket side is checked by its
 * first status only. A separate test looks at the parsed request kept beside each reply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/backend/InProcessBackend.h"
#include "tests/backend/BackendTestSupport.h"

namespace Korvel::Services::Backend {
namespace {

// The length of the list matters as much as its values: it shows after which request serving
// stopped.
std::vector<unsigned> Statuses(const std::vector<ServedExchange>& served) {
    std::vector<unsigned> statuses;
    for (const ServedExchange& exchange : served) {
        statuses.push_back(exchange.reply.status);
    }
    return statuses;
}

// Bytes fed in process get the answers a client sending them over a socket gets: the same parser, limits and
// routes, request after request until an answer closes the connection.
TEST(ServeBytes, AnswersAsAServerConnectionDoes) {
    Testing::BackendHarness server;
    BackendSettings settings;
    // The oversized cases are built around these limits: a 9000-byte header value exceeds 8192,
    // and a declared length of 70000 exceeds 65536.
    settings.maxBodyBytes = 64 * 1024;
    settings.maxHeaderBytes = 8 * 1024;
    InProcessBackend backend(settings);

    const std::string form = "Credential=Peekaroo&Username=Peekaroo&Password=wrong";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<unsigned> statuses;
    };
    // The third pipelined request gets no answer because the second asks to close. The 413 case
    // sends no body at all, so the declared length alone is enough to refuse it. The cut-short
    // case lacks the blank line that ends the headers, so no exchange comes of it.
    const Case cases[] = {
        {"pipelined until a close",
         "GET /health HTTP/1.1\r\nHost: x\r\n\r\nGET /api/nope HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
         "GET /health HTTP/1.1\r\nHost: x\r\n\r\n",
         {200, 404}},
        {"a form post",
         "POST /api/auth/create-token HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(form.size()) + "\r\n\r\n" + form,
         {401}},
        {"not HTTP", "HELLO THERE\r\n\r\n", {400}},
        {"headers over the limit", "GET /health HTTP/1.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n", {431}},
        {"body over the limit", "POST /api/auth/create-token HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", {413}},
        {"cut short", "GET /health HTTP/1.1\r\nHost: x\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Statuses(backend.Serve(c.bytes)), c.statuses);
        const Testing::RawAnswer answer = Testing::RawExchange(server.Port(), c.bytes);
        // With no answer expected, the socket side must report 0, the value a RawAnswer's status
        // starts with.
        EXPECT_EQ(answer.status, c.statuses.empty() ? 0 : static_cast<int>(c.statuses.front())) << answer.head;
    }
}

// The body arrives as one chunk of 3 bytes followed by the empty chunk that ends it; the kept
// request holds the joined "A=1" without the chunk framing, and its target keeps the query.
TEST(ServeBytes, KeepsTheParsedRequest) {
    InProcessBackend backend{BackendSettings{}};
    const auto served = backend.Serve(
        "POST /api/auth/create-token?x=1 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n\r\n3\r\nA=1\r\n0\r\n\r\n");
    ASSERT_EQ(served.size(), 1u);
    ASSERT_TRUE(served[0].request);
    EXPECT_EQ(served[0].request->target(), "/api/auth/create-token?x=1");
    EXPECT_EQ(served[0].request->body(), "A=1");
    EXPECT_EQ(served[0].reply.status, 400);  // the other fields are missing
    // The request was read to its end, so a 400 for its content leaves the connection open for the
    // next one.
    EXPECT_FALSE(served[0].closes);
}

}  // namespace
}  // namespace Korvel::Services::Backend
