/*
 * Runs HTTP requests over one curl multi handle, driven by repeated Poll calls. Send puts a
 * request into a slot, configures a curl handle and starts it; Poll lets curl work, sorts finished
 * transfers into retries and deliveries, and runs the callbacks, which therefore never run inside
 * Send or Abort. An id pairs a slot index with a generation, so it stops matching once its request
 * has ended. The slots and lists are shared without a lock, so calls on one client must not
 * overlap between threads.
 */
#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Platform::Http {

namespace {

void InitCurlOnce() {
    // curl_global_init is not thread-safe and must run before any other curl call; once per process is enough.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char may hold.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// A line break inside an address or header would end the line on the wire, and the rest would be
// read as another header.
bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Line ends are stripped only at the back, where curl's header lines carry them.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// curl reads 0 as no limit for the whole transfer and as its own default for connecting, so a tiny
// positive time must not round down to it: 0.0004 s gives 1, 1.5 s gives 1500, and zero or less
// gives 0.
long ToMilliseconds(double seconds) {
    return seconds <= 0.0 ? 0L : std::max(1L, static_cast<long>(seconds * 1000.0));
}

// One request from Send until its callback starts or it is aborted. Owns its curl handle and everything the
// handle points into (address, header list, form body, multipart form), so they live exactly as long as the
// transfer.
struct Transfer {
    HttpRequestId id;
    HttpRequest request;
    HttpClient::Completion onComplete;
    std::string url;
    // curl keeps only a pointer to the posted bytes, so they have to outlive Configure.
    std::string postBody;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    // True while the multi handle knows `easy`; Release must then detach it before the destructor
    // cleans it up.
    bool inMulti = false;
    bool finished = false;  // response is final and waits for delivery
    // Set by OnBody, because curl itself reports the stop only as a write error.
    bool tooLarge = false;
    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The null checks cover a Configure that stopped early and left some of these unset.
    ~Transfer() {
        if (mime != nullptr) {
            curl_mime_free(mime);
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (headerList != nullptr) {
            curl_slist_free_all(headerList);
        }
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        // Checked before appending, so the body never grows past the limit: with a limit of 1000
        // and 900 bytes held, 100 more fit and 101 do not.
        if (self->response.body.size() + bytes > self->request.maxResponseBytes) {
            self->tooLarge = true;
            return 0;  // makes curl stop with a write error
        }
        self->response.body.append(data, bytes);
        return bytes;
    }

    // curl hands over one complete header line per call, line end included. Returning anything but
    // the full byte count would stop the transfer, so a line without a usable colon, such as the
    // blank one that ends the block, is ignored but still reported as taken.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        const std::string_view line(data, bytes);
        if (StartsWithNoCase(line, "HTTP/")) {
            // A new status line starts a new header block (after "100 Continue" or an informational answer):
            // only the final block is reported.
            self->response.headers.clear();
            self->response.statusText.clear();
            // "HTTP/1.1 404 Not Found" leaves "404 Not Found" after the first space and "Not
            // Found" after the second. Without a reason phrase the text stays empty.
            const size_t firstSpace = line.find(' ');
            if (firstSpace != std::string_view::npos) {
                const std::string_view afterCode = line.substr(firstSpace + 1);
                const size_t secondSpace = afterCode.find(' ');
                if (secondSpace != std::string_view::npos) {
                    self->response.statusText = std::string(Trim(afterCode.substr(secondSpace + 1)));
                }
            }
            return bytes;
        }
        // Splits at the first colon, so further colons stay in the value.
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            self->response.headers.push_back(
                {std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1)))});
        }
        return bytes;
    }

    // Configures the handle; returns an error text when the request cannot be sent as given.
    std::string Configure() {
        if (!StartsWithNoCase(request.url, "http://") && !StartsWithNoCase(request.url, "https://")) {
            return "only http and https addresses are supported";
        }
        url = BuildUrl(request);
        if (HasLineBreak(url) || url.find(' ') != std::string::npos) {
            return "the address contains blanks or line breaks";
        }
        easy = curl_easy_init();
        if (easy == nullptr) {
            return "the transport could not create a handle";
        }
        bool ok = true;
        // Once one option fails the rest are skipped, so a single test of `ok` after a group of
        // calls is enough.
        const auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PRIVATE, static_cast<void*>(this));
        set(CURLOPT_ERRORBUFFER, errorBuffer);
        set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(this));
        set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(this));
        set(CURLOPT_TIMEOUT_MS, ToMilliseconds(request.timeoutSeconds));
        set(CURLOPT_CONNECTTIMEOUT_MS, ToMilliseconds(request.connectTimeoutSeconds));
        if (!ok) {
            return "the transport refused the address or an option";
        }

        bool hasExpect = false;
        for (const HttpHeader& header : request.headers) {
            if (header.name.empty() || HasLineBreak(header.name) || HasLineBreak(header.value) ||
                header.name.find(':') != std::string::npos) {
                return "a header name or value is malformed";
            }
            hasExpect = hasExpect || StartsWithNoCase(header.name, "expect");
            // "Name;" is curl's way of sending a header with an empty value.
            const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
            headerList = curl_slist_append(headerList, line.c_str());
        }
        if (!hasExpect) {
            // No "Expect: 100-continue" round trip before larger bodies: our servers answer at once.
            headerList = curl_slist_append(headerList, "Expect:");
        }
        set(CURLOPT_HTTPHEADER, headerList);

        switch (request.method) {
            case HttpMethod::Get:
                set(CURLOPT_HTTPGET, 1L);
                break;
            case HttpMethod::Head:
                set(CURLOPT_NOBODY, 1L);
                break;
            case HttpMethod::Post:
                if (ResolveFormEncoding(request) == FormEncoding::Multipart) {
                    mime = curl_mime_init(easy);
                    // curl copies the names and values. The size is passed along, so a value may
                    // contain zero bytes.
                    for (const FormField& field : request.form) {
                        curl_mimepart* part = curl_mime_addpart(mime);
                        ok = ok && curl_mime_name(part, field.name.c_str()) == CURLE_OK;
                        ok = ok && curl_mime_data(part, field.value.data(), field.value.size()) == CURLE_OK;
                    }
                    set(CURLOPT_MIMEPOST, mime);
                } else {
                    // Stored in the member because curl does not copy it; the explicit size spares
                    // curl from looking for a terminating zero.
                    postBody = EncodeUrlEncodedForm(request.form);
                    set(CURLOPT_POST, 1L);
                    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody.size()));
                    set(CURLOPT_POSTFIELDS, postBody.c_str());
                }
                break;
        }
        return ok ? std::string() : "the transport refused the request's options";
    }
};

// Reads the verdict of a finished transfer into its response.
void Classify(Transfer& transfer, CURLcode code) {
    HttpResponse& response = transfer.response;
    // curl counts any completed exchange as OK, so a 404 arrives here too and becomes HttpError
    // with its headers and body kept.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        response.statusCode = static_cast<int>(status);
        response.outcome = status >= 200 && status < 300 ? HttpOutcome::Success : HttpOutcome::HttpError;
        response.errorMessage.clear();
        return;
    }
    // A transfer can fail halfway; what had arrived is dropped so that a partial body is not taken
    // for an answer. `attempts` is left alone, as the retry decision needs it.
    response.statusCode = 0;
    response.statusText.clear();
    response.headers.clear();
    response.body.clear();
    response.errorMessage = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl_easy_strerror(code);
    // Tested ahead of the code, which would only lead to the general case below.
    if (transfer.tooLarge) {
        response.outcome = HttpOutcome::Exception;
        response.errorMessage = "the answer is larger than the request's limit";
        return;
    }
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: {
            // curl reports both time-outs with one code; a transfer that never connected ran into the connect
            // time-out, unless the whole time-out was the shorter of the two and so the one that fired.
            curl_off_t connectMicros = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_CONNECT_TIME_T, &connectMicros);
            // With 5 s to connect and 30 s in all, a time-out before any connection is
            // ConnectTimeOut; with 30 s to connect and 5 s in all it is TimeOut. A whole time-out
            // of 0 sets no limit, so any positive connect time-out then counts as the shorter.
            const double whole = transfer.request.timeoutSeconds;
            const double connect = transfer.request.connectTimeoutSeconds;
            const bool connectWasShorter = connect > 0.0 && (whole <= 0.0 || connect < whole);
            response.outcome =
                connectMicros == 0 && connectWasShorter ? HttpOutcome::ConnectTimeOut : HttpOutcome::TimeOut;
            break;
        }
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            response.outcome = HttpOutcome::ConnectionFailed;
            break;
        default:
            response.outcome = HttpOutcome::Exception;
            break;
    }
}

}  // namespace

struct HttpClient::Impl {
    struct Slot {
        uint32_t generation = 1;             // the generation the next request in this slot gets
        std::unique_ptr<Transfer> transfer;  // null: free
    };

    Logger logger;
    CURLM* multi = nullptr;
    // Transfers sit behind pointers, so growth of this vector does not move them; curl holds their
    // addresses.
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<HttpRequestId> readyToDeliver;  // finished transfers, in finishing order
    size_t pendingCount = 0;
    bool polling = false;

    // Slot and generation must both match. After the request {3, 1} is released, the next one in
    // slot 3 is {3, 2} and the old id finds nothing.
    Transfer* Find(HttpRequestId id) const {
        if (id.generation == 0 || id.slot >= slots.size()) {
            return nullptr;
        }
        const Slot& slot = slots[id.slot];
        return slot.transfer != nullptr && slot.transfer->id == id ? slot.transfer.get() : nullptr;
    }

    // Ends a transfer: detaches it from curl, frees its slot and moves the slot's generation on.
    std::unique_ptr<Transfer> Release(HttpRequestId id) {
        Slot& slot = slots[id.slot];
        // The id must belong to a live transfer, as there is no check here. Ownership passes to
        // the caller: Abort drops it at once, which frees the curl handle, while Poll keeps it for
        // the callback.
        std::unique_ptr<Transfer> transfer = std::move(slot.transfer);
        if (transfer->inMulti) {
            curl_multi_remove_handle(multi, transfer->easy);
            transfer->inMulti = false;
        }
        // Wraps to 1, not 0, because Find rejects generation 0.
        slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
        freeSlots.push_back(id.slot);
        --pendingCount;
        return transfer;
    }

    // Queues the id and not a pointer, since the request may be aborted before Poll reaches it.
    void Finish(Transfer& transfer) {
        transfer.finished = true;
        readyToDeliver.push_back(transfer.id);
    }

    // The attempt is counted before the start, so the first send is attempt 1. A refused start
    // goes straight to the delivery list and is not retried.
    void Start(Transfer& transfer) {
        ++transfer.response.attempts;
        if (curl_multi_add_handle(multi, transfer.easy) == CURLM_OK) {
            transfer.inMulti = true;
            return;
        }
        transfer.response.outcome = HttpOutcome::Exception;
        transfer.response.errorMessage = "the transport refused to start the request";
        Finish(transfer);
    }

    void Log(LogLevel level, std::string_view line) const {
        if (logger) {
            logger(level, line);
        }
    }

    void LogOutcome(const Transfer& transfer) const {
        const HttpResponse& response = transfer.response;
        std::string line = "HTTP " + DescribeForLog(transfer.request) + " -> ";
        if (response.HasAnswer()) {
            line.append(std::to_string(response.statusCode));
            if (!response.statusText.empty()) {
                line.append(" ").append(response.statusText);
            }
        } else {
            line.append(ToString(response.outcome)).append(": ").append(response.errorMessage);
        }
        // The suffix appears only after a retry, as in "-> 404 Not Found after 2 attempts".
        if (response.attempts > 1) {
            line.append(" after ").append(std::to_string(response.attempts)).append(" attempts");
        }
        Log(response.IsSuccess() ? LogLevel::Info : LogLevel::Warning, line);
    }

    // Moves curl's finished transfers to the delivery list, or sends them again when they may be retried.
    void CollectFinished() {
        std::vector<Transfer*> retries;
        int remaining = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &remaining)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            void* privateData = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
            auto* transfer = static_cast<Transfer*>(privateData);
            // The message belongs to curl and is no longer valid once its handle is removed, so
            // the result is read first.
            Classify(*transfer, message->data.result);
            curl_multi_remove_handle(multi, transfer->easy);
            transfer->inMulti = false;
            // With maxRetries 2, a request without an answer is sent again after attempts 1 and 2,
            // and attempt 3 is final: three sends in all.
            if (!transfer->response.HasAnswer() && transfer->response.attempts <= transfer->request.maxRetries) {
                retries.push_back(transfer);
            } else {
                Finish(*transfer);
            }
        }
        // Restarts wait until curl's message queue has been read to its end. The easy handle keeps
        // its options; only what the last attempt wrote is reset. The attempt count is carried
        // over, as otherwise the retry limit would never be reached.
        for (Transfer* transfer : retries) {
            const int attempts = transfer->response.attempts;
            transfer->response = HttpResponse{};
            transfer->response.attempts = attempts;
            transfer->tooLarge = false;
            transfer->errorBuffer[0] = '\0';
            Start(*transfer);
        }
    }
};

HttpClient::HttpClient() : HttpClient(Logger{}) {}

HttpClient::HttpClient(Logger logger) : impl(std::make_unique<Impl>()) {
    InitCurlOnce();
    impl->logger = std::move(logger);
    impl->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Must come before the cleanup, because it takes the easy handles out of the multi handle.
    // Callbacks of requests still pending are not run.
    AbortAll();
    if (impl->multi != nullptr) {
        curl_multi_cleanup(impl->multi);
    }
}

HttpRequestId HttpClient::Send(HttpRequest request, Completion onComplete) {
    uint32_t slotIndex = 0;
    if (!impl->freeSlots.empty()) {
        slotIndex = impl->freeSlots.back();
        impl->freeSlots.pop_back();
    } else {
        slotIndex = static_cast<uint32_t>(impl->slots.size());
        impl->slots.emplace_back();
    }
    Impl::Slot& slot = impl->slots[slotIndex];
    slot.transfer = std::make_unique<Transfer>();
    Transfer& transfer = *slot.transfer;
    // Set before the request can finish, because Finish queues this id.
    transfer.id = HttpRequestId{slotIndex, slot.generation};
    transfer.request = std::move(request);
    transfer.onComplete = std::move(onComplete);
    ++impl->pendingCount;

    const std::string problem = impl->multi == nullptr ? "the transport is not available" : transfer.Configure();
    if (!problem.empty()) {
        // Reported through the callback like any other failure, from the next Poll.
        transfer.response.outcome = HttpOutcome::Exception;
        transfer.response.errorMessage = problem;
        impl->Finish(transfer);
    } else {
        impl->Start(transfer);
    }
    return transfer.id;
}

// Also works on a finished request that awaits delivery. Its id then stays in the delivery list,
// where Poll finds no transfer for it and moves on. The callback is not run.
bool HttpClient::Abort(HttpRequestId id) {
    if (impl->Find(id) == nullptr) {
        return false;
    }
    impl->Release(id);
    return true;
}

// The slots themselves stay, with their generations moved on, so older ids remain dead when the
// slots are used again.
void HttpClient::AbortAll() {
    for (uint32_t i = 0; i < impl->slots.size(); ++i) {
        if (impl->slots[i].transfer != nullptr) {
            impl->Release(impl->slots[i].transfer->id);
        }
    }
    impl->readyToDeliver.clear();
}

// Stays true for a finished request until Poll delivers it, and is already false inside that
// request's own callback.
bool HttpClient::IsPending(HttpRequestId id) const {
    return impl->Find(id) != nullptr;
}

size_t HttpClient::PendingCount() const {
    return impl->pendingCount;
}

int HttpClient::Poll() {
    if (impl->polling || impl->multi == nullptr) {
        return 0;  // a callback polled again: the outer Poll goes on delivering
    }
    impl->polling = true;
    int running = 0;
    // Advances the transfers as far as they can go now, without waiting for the network.
    curl_multi_perform(impl->multi, &running);
    impl->CollectFinished();

    // Requests finished by a callback's own sends are delivered by the next Poll, so one Poll stays bounded.
    std::vector<HttpRequestId> ready;
    ready.swap(impl->readyToDeliver);
    int delivered = 0;
    for (const HttpRequestId id : ready) {
        Transfer* transfer = impl->Find(id);
        if (transfer == nullptr || !transfer->finished) {
            continue;  // aborted by an earlier callback of this Poll
        }
        impl->LogOutcome(*transfer);
        // Released before the callback runs, so the callback may send or abort requests and even
        // reuse this slot; `owned` keeps the response alive meanwhile.
        std::unique_ptr<Transfer> owned = impl->Release(id);
        ++delivered;
        if (!owned->onComplete) {
            continue;
        }
        // An exception that escaped here would leave `polling` set, making every later Poll return
        // 0, and would lose the remaining deliveries.
        try {
            owned->onComplete(owned->response);
        } catch (const std::exception& error) {
            impl->Log(LogLevel::Error, std::string("HTTP completion callback threw: ") + error.what());
        } catch (...) {
            impl->Log(LogLevel::Error, "HTTP completion callback threw a non-standard exception");
        }
    }
    impl->polling = false;
    return delivered;
}

// Only waits; moving transfers on and running callbacks is left to Poll. Returns at once when
// deliveries are queued, since curl knows nothing of them and could sleep for the full time.
void HttpClient::WaitForActivity(std::chrono::milliseconds maxWait) {
    if (impl->multi == nullptr || !impl->readyToDeliver.empty() || impl->pendingCount == 0) {
        return;
    }
    // A negative wait becomes 0 and 120000 ms becomes 60000, which also makes the narrowing to int
    // lossless.
    const int waitMs = static_cast<int>(std::clamp<long long>(maxWait.count(), 0, 60'000));
    curl_multi_poll(impl->multi, nullptr, 0, waitMs, nullptr);
}

}  // namespace Korvel::Platform::Http
