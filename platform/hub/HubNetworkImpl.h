#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/hub/HubNetwork.h"

namespace Korvel::Platform::Hub {

// The inside of HubNetwork, shared with the connections' I/O code. Members are destroyed in reverse order: the
// I/O context (and every pending handler with it) before the TLS context it may still name.
struct HubNetwork::Impl {
    Impl();
    ~Impl();

    // From any thread: queues work for the next Poll on the main thread.
    void PostToMain(std::function<void()> work);

    boost::asio::ssl::context tls;
    mutable std::mutex mutex;
    std::deque<std::function<void()>> inbox;
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    std::thread thread;
};

}  // namespace Korvel::Platform::Hub
