#include "services/backend/BackendServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <thread>
#include <vector>

#include "services/backend/AnsweringQueue.h"
#include "services/backend/BackendContext.h"
#include "services/backend/BackendDatabase.h"
#include "services/backend/BackendSession.h"
#include "services/backend/Endpoints.h"
#include "services/backend/GameCatalogue.h"
#include "services/backend/HttpExchange.h"
#include "services/backend/HubServer.h"
#include "services/backend/MatchQueue.h"
#include "services/backend/MatchController.h"
#include "services/backend/Router.h"
#include "services/backend/TokenStore.h"

namespace Korvel::Services::Backend {

namespace asio = boost::asio;
using asio::ip::tcp;

// Answering 503 costs a descriptor for up to a second (the answer lingers so it is not lost to a reset); beyond
// this many at once a connection is closed unanswered, so a flood cannot run the process out of descriptors.
constexpr size_t kMaxRefusingSessions = 64;
// Requests answered in one transaction at most: a batch's last answer waits for all before it.
constexpr size_t kMaxBatch = 64;

unsigned IoThreadCount(const BackendSettings& settings) {
    if (settings.ioThreads > 0) {
        return settings.ioThreads;
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// Members are destroyed in reverse order; Stop() resets them explicitly, the writer's context and then the I/O
// contexts (and with them every session) first, so nothing a session refers to dies before the session.
struct BackendServer::Impl {
    BackendSettings settings;
    std::unique_ptr<BackendDatabase> database;
    std::unique_ptr<GameCatalogue> catalogue;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<BackendContext> context;
    std::unique_ptr<Router> router;
    std::unique_ptr<SessionShared> shared;
    // One context per I/O thread, each run by its thread alone, the connections dealt out among them: a
    // connection's handlers (and its time-outs' cancellations) stay on its thread instead of waking another.
    std::vector<std::unique_ptr<asio::io_context>> ioContexts;
    size_t nextContext = 0;  // the context of the next accepted connection; on the acceptor's thread
    // The writer's context, run by a thread of its own: the requests that need the database's connection, in
    // batches, and the timers that write it.
    std::unique_ptr<asio::io_context> writerIo;
    // Keep every context's thread running while the server runs, with or without connections of its own.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    using Strand = asio::strand<asio::io_context::executor_type>;
    std::unique_ptr<Strand> answering;
    std::unique_ptr<AnsweringQueue> answeringQueue;
    std::unique_ptr<HubServer> hub;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::unique_ptr<asio::steady_timer> queueSweep;
    std::unique_ptr<asio::steady_timer> tokenPurge;
    std::vector<std::thread> ioThreads;  // the I/O threads, then the writer
    uint16_t port = 0;
    bool running = false;

    void Accept() {
        // Each connection's handlers run on a strand of its own, on whichever I/O thread is free.
        asio::io_context& next = *ioContexts[nextContext];
        nextContext = (nextContext + 1) % ioContexts.size();
        acceptor->async_accept(asio::make_strand(next), [this](boost::system::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) {
                return;
            }
            if (ec) {
                // Out of descriptors and the like: wait a little instead of spinning.
                context->Log(BackendLogLevel::Warning, "Backend accept failed: " + ec.message());
                acceptRetry->expires_after(std::chrono::milliseconds(50));
                acceptRetry->async_wait([this](boost::system::error_code waitError) {
                    if (!waitError) {
                        Accept();
                    }
                });
                return;
            }
            if (BackendSession::OpenSessions(*shared) < settings.maxConnections ||
                BackendSession::EvictLongestWaiting(*shared)) {
                std::make_shared<BackendSession>(std::move(socket), *shared)->Start();
            } else if (BackendSession::RefusingSessions(*shared) < kMaxRefusingSessions) {
                context->Log(BackendLogLevel::Warning, "Backend is at its connection limit: answering 503");
                std::make_shared<BackendSession>(std::move(socket), *shared)
                    ->Refuse(router->Refuse(503, "", "The server is busy; try again shortly."));
            } else {
                boost::system::error_code ignored;
                socket.close(ignored);
            }
            Accept();
        });
    }

    void ScheduleSweep() {
        queueSweep->expires_after(std::chrono::milliseconds(
            static_cast<int64_t>(std::max(settings.queueSweepSeconds, 0.01) * 1000)));
        queueSweep->async_wait([this](boost::system::error_code ec) {
            if (ec) {
                return;
            }
            MatchQueue::Sweep(*context);
            MatchController::SweepResults(*context);
            ScheduleSweep();
        });
    }

    // Expired tokens are refused from their expiry on; deleting them is housekeeping, kept off the requests.
    void SchedulePurge() {
        tokenPurge->expires_after(std::chrono::milliseconds(
            static_cast<int64_t>(std::max(settings.tokenPurgeSeconds, 0.01) * 1000)));
        tokenPurge->async_wait([this](boost::system::error_code ec) {
            if (ec) {
                return;
            }
            if (!tokens->PurgeExpired()) {
                context->Log(BackendLogLevel::Warning, "Backend could not delete expired tokens");
            }
            SchedulePurge();
        });
    }

    void Run(asio::io_context& runs) {
        // A handler that throws must not end the server: log and go on serving.
        while (true) {
            try {
                runs.run();
                return;
            } catch (const std::exception& error) {
                context->Log(BackendLogLevel::Error, std::string("Backend handler threw: ") + error.what());
            } catch (...) {
                context->Log(BackendLogLevel::Error, "Backend handler threw a non-standard exception");
            }
        }
    }

    void TearDown() {
        // The writer's side first: what waits there holds sessions, whose sockets need their contexts.
        if (context != nullptr) {
            context->matchResults.reset();  // the held answers of waiting score reports, and their sessions
        }
        tokenPurge.reset();
        queueSweep.reset();
        answeringQueue.reset();
        answering.reset();
        keepRunning.clear();
        writerIo.reset();
        acceptRetry.reset();
        acceptor.reset();
        if (context != nullptr) {
            context->hub = nullptr;
        }
        hub.reset();
        ioContexts.clear();
        shared.reset();
        router.reset();
        context.reset();
        tokens.reset();
        catalogue.reset();
        database.reset();
        port = 0;
        running = false;
    }
};

BackendServer::BackendServer(BackendSettings settings) : impl(std::make_unique<Impl>()) {
    impl->settings = std::move(settings);
}

BackendServer::~BackendServer() {
    Stop();
}

bool BackendServer::Start(std::string* error) {
    if (impl->running) {
        return true;
    }
    std::string problem;
    impl->database = BackendDatabase::Open(impl->settings.dataFolder, problem);
    if (impl->database == nullptr) {
        if (error != nullptr) {
            *error = problem;
        }
        impl->TearDown();
        return false;
    }
    impl->catalogue = GameCatalogue::Load(impl->settings, problem);
    if (impl->catalogue == nullptr) {
        if (error != nullptr) {
            *error = problem;
        }
        impl->TearDown();
        return false;
    }
    impl->tokens = std::make_unique<TokenStore>(
        *impl->database, [settings = &impl->settings] { return UnixSeconds(*settings); },
        impl->settings.tokenLifetimeSeconds);
    impl->context.reset(new BackendContext{impl->settings, *impl->database, *impl->tokens, *impl->catalogue});
    SeedRandom(*impl->context);
    DigestSecrets(*impl->context);
    impl->router = std::make_unique<Router>(*impl->context);
    RegisterEndpoints(*impl->router, *impl->context);
    const unsigned threads = IoThreadCount(impl->settings);
    for (unsigned i = 0; i < threads; ++i) {
        impl->ioContexts.push_back(std::make_unique<asio::io_context>(1));
    }
    impl->writerIo = std::make_unique<asio::io_context>(1);
    for (const std::unique_ptr<asio::io_context>& io : impl->ioContexts) {
        impl->keepRunning.push_back(asio::make_work_guard(*io));
    }
    impl->keepRunning.push_back(asio::make_work_guard(*impl->writerIo));
    impl->answering = std::make_unique<Impl::Strand>(asio::make_strand(*impl->writerIo));
    impl->shared.reset(new SessionShared{impl->settings, *impl->context, *impl->router});
    impl->answeringQueue = std::make_unique<AnsweringQueue>(
        *impl->answering, *impl->database,
        [shared = impl->shared.get()](BackendRequest& request) { return AnswerOrFail(request, *shared); },
        [router = impl->router.get()] { return router->Refuse(500, "", "The request could not be stored."); },
        kMaxBatch);
    impl->shared->answering = impl->answeringQueue.get();
    impl->hub = std::make_unique<HubServer>(*impl->ioContexts.front(), impl->settings.hub,
                                            [context = impl->context.get()](BackendLogLevel level, std::string_view line) {
                                                context->Log(level, line);
                                            });
    impl->shared->hub = impl->hub.get();
    impl->context->hub = impl->hub.get();
    impl->acceptor = std::make_unique<tcp::acceptor>(*impl->ioContexts.front());
    impl->acceptRetry = std::make_unique<asio::steady_timer>(*impl->ioContexts.front());
    impl->queueSweep = std::make_unique<asio::steady_timer>(*impl->answering);
    impl->tokenPurge = std::make_unique<asio::steady_timer>(*impl->answering);
    boost::system::error_code ec;
    const asio::ip::address address = asio::ip::make_address(impl->settings.bindAddress, ec);
    const tcp::endpoint endpoint(address, impl->settings.port);
    if (!ec) {
        impl->acceptor->open(endpoint.protocol(), ec);
    }
    if (!ec) {
        impl->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        impl->acceptor->bind(endpoint, ec);
    }
    if (!ec) {
        impl->acceptor->listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        if (error != nullptr) {
            *error = "cannot listen on " + impl->settings.bindAddress + ":" + std::to_string(impl->settings.port) +
                     ": " + ec.message();
        }
        impl->TearDown();
        return false;
    }
    impl->port = impl->acceptor->local_endpoint().port();
    impl->running = true;
    if (!impl->tokens->PurgeExpired()) {
        impl->context->Log(BackendLogLevel::Warning, "Backend could not delete expired tokens");
    }
    impl->Accept();
    impl->ScheduleSweep();
    impl->SchedulePurge();
    for (unsigned i = 0; i < threads; ++i) {
        impl->ioThreads.emplace_back([impl = impl.get(), i] { impl->Run(*impl->ioContexts[i]); });
    }
    impl->ioThreads.emplace_back([impl = impl.get()] { impl->Run(*impl->writerIo); });
    impl->context->Log(BackendLogLevel::Info, "Backend listening on " + BaseUrl());
    return true;
}

void BackendServer::Stop() {
    if (!impl->running) {
        return;
    }
    for (const std::unique_ptr<asio::io_context>& io : impl->ioContexts) {
        io->stop();
    }
    impl->writerIo->stop();
    for (std::thread& thread : impl->ioThreads) {
        thread.join();
    }
    impl->ioThreads.clear();
    impl->TearDown();
}

HubServer* BackendServer::Hub() const {
    return impl->running ? impl->hub.get() : nullptr;
}

bool BackendServer::IsRunning() const {
    return impl->running;
}

uint16_t BackendServer::Port() const {
    return impl->port;
}

std::string BackendServer::BaseUrl() const {
    return impl->running ? "http://" + impl->settings.bindAddress + ":" + std::to_string(impl->port) : std::string();
}

bool BackendServer::RunOnServerThread(const std::function<void(BackendContext&)>& work) {
    if (!impl->running) {
        return false;
    }
    std::promise<void> done;
    asio::post(*impl->answering, [&] {
        try {
            work(*impl->context);
        } catch (...) {
            done.set_exception(std::current_exception());
            return;
        }
        done.set_value();
    });
    done.get_future().get();
    return true;
}

}  // namespace Korvel::Services::Backend
