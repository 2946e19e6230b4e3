#pragma once

#include <cstdint>

namespace Korvel::Platform::Http {

// Names one request of one HttpClient: a slot and a generation. The generation moves on when the request
// completes or is aborted, so a stale id (even one whose slot was reused by a later request) resolves to "not
// pending", never to the successor. The default id names nothing.
struct HttpRequestId {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: no request

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const HttpRequestId&, const HttpRequestId&) = default;
};

}  // namespace Korvel::Platform::Http
