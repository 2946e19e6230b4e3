/*
 * Runs a Boost.Beast HTTP server on one background thread that records requests and builds its
 * replies from the target. The constructor binds, queues the first accept and only then starts the
 * thread. Each accepted socket becomes a session that alternates between reading and answering
 * until an error, a stall or a reply without keep-alive ends the loop. The request list is shared
 * with the test's thread, so it is touched only under the mutex.
 */
#include "tests/http/TestHttpServer.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <mutex>
#include <thread>

namespace Korvel::Platform::Http::Testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using asio::ip::tcp;

std::optional<std::string> TestHttpServer::Recorded::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The four-iterator form also compares lengths, so "Host" matches "host" but not
        // "hostname". Taking unsigned char keeps bytes above 127 valid for tolower.
        if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); })) {
            return value;
        }
    }
    return std::nullopt;
}

struct TestHttpServer::Impl {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<Recorded> requests;
    // Written before the thread starts and not changed afterwards, so Port reads it without the
    // mutex.
    uint16_t port = 0;

    // Owned by its pending handlers: each captures a shared_ptr, and the session is destroyed once
    // no operation holds one.
    struct Session : std::enable_shared_from_this<Session> {
        Impl& server;
        beast::tcp_stream stream;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        // A member because async_write refers to it until the write completes.
        http::response<http::string_body> response;

        Session(Impl& server, tcp::socket socket) : server(server), stream(std::move(socket)) {}

        void Read() {
            // Clears the last request's fields and body on a kept-alive connection. The buffer is
            // kept, as it may already hold bytes of the next request.
            request = {};
            http::async_read(stream, buffer, request, [self = shared_from_this()](beast::error_code ec, size_t) {
                if (!ec) {
                    self->Answer();
                }
            });
        }

        void Answer() {
            Recorded recorded{std::string(request.method_string()), std::string(request.target()), {}, request.body()};
            for (const auto& field : request) {
                recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            }
            {
                // Recorded before any reply is written, so a client that has its answer can
                // already find its request in the list.
                std::lock_guard lock(server.mutex);
                server.requests.push_back(recorded);
            }
            const std::string target = recorded.target;
            if (target.rfind("/stall", 0) == 0) {
                // Keep the session alive by waiting on a read that only ends when the server stops.
                stream.async_read_some(asio::buffer(&stallByte, 1),
                                       [self = shared_from_this()](beast::error_code, size_t) {});
                return;
            }
            response = {http::status::ok, request.version()};
            if (target.rfind("/status/", 0) == 0) {
                // "/status/" is 8 characters long, so "/status/404" leaves "404" to parse.
                const unsigned code = static_cast<unsigned>(std::stoul(target.substr(8)));
                response.result(code);
                response.body() = "status " + std::to_string(code);
            } else if (target.rfind("/big/", 0) == 0) {
                response.body() = std::string(std::stoul(target.substr(5)), 'x');
            } else {
                response.set("X-Test", "yes");
                response.body() = "echo " + target;
            }
            response.keep_alive(request.keep_alive());
            // Sets Content-Length from the body, so it has to follow the last change to the body.
            response.prepare_payload();
            http::async_write(stream, response, [self = shared_from_this()](beast::error_code ec, size_t) {
                if (!ec && self->response.keep_alive()) {
                    self->Read();
                }
            });
        }

        char stallByte = 0;
    };

    void Accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                return;
            }
            std::make_shared<Session>(*this, std::move(socket))->Read();
            Accept();
        });
    }
};

TestHttpServer::TestHttpServer() : impl(std::make_unique<Impl>()) {
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl->acceptor.open(endpoint.protocol());
    impl->acceptor.bind(endpoint);
    impl->acceptor.listen();
    impl->port = impl->acceptor.local_endpoint().port();
    // An accept must be pending before the thread starts, because run returns at once when there
    // is no work.
    impl->Accept();
    impl->thread = std::thread([this] { impl->io.run(); });
}

TestHttpServer::~TestHttpServer() {
    // Stopping drops pending work, so a stalled session cannot delay the join. The join must
    // finish before impl is freed, as the thread uses it.
    impl->io.stop();
    impl->thread.join();
}

uint16_t TestHttpServer::Port() const {
    return impl->port;
}

std::string TestHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + std::string(path);
}

std::vector<TestHttpServer::Recorded> TestHttpServer::Requests() const {
    std::lock_guard lock(impl->mutex);
    return impl->requests;
}

size_t TestHttpServer::RequestCount() const {
    std::lock_guard lock(impl->mutex);
    return impl->requests.size();
}

}  // namespace Korvel::Platform::Http::Testing
