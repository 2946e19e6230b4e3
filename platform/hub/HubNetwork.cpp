/*
 * Runs the shared I/O thread and the queue that takes its results to the main thread. PostToMain
 * appends work under the mutex, and Poll takes a batch out under the same mutex and runs it after
 * unlocking. Work therefore starts in the order it was posted.
 */
#include "platform/hub/HubNetwork.h"

#include <exception>

#include "platform/hub/HubNetworkImpl.h"

namespace Korvel::Platform::Hub {

namespace asio = boost::asio;

HubNetwork::Impl::Impl() : tls(asio::ssl::context::tls_client), work(asio::make_work_guard(io)) {
    tls.set_default_verify_paths();
    tls.set_verify_mode(asio::ssl::verify_peer);
    // Started last, once the TLS settings are in place. The work guard keeps run() from returning
    // while no socket is open.
    thread = std::thread([this] {
        // A handler that throws must not end the I/O of every other connection.
        while (true) {
            try {
                io.run();
                return;
            } catch (const std::exception&) {
            }
        }
    });
}

HubNetwork::Impl::~Impl() {
    // The join must come before the members go, because the thread still uses io until run()
    // returns.
    work.reset();
    io.stop();
    if (thread.joinable()) {
        thread.join();
    }
}

void HubNetwork::Impl::PostToMain(std::function<void()> item) {
    const std::lock_guard lock(mutex);
    inbox.push_back(std::move(item));
}

HubNetwork::HubNetwork(HubLogger logger) : logger(std::move(logger)), impl(std::make_unique<Impl>()) {}

HubNetwork::~HubNetwork() = default;

size_t HubNetwork::Poll(size_t limit) {
    std::deque<std::function<void()>> batch;
    {
        const std::lock_guard lock(impl->mutex);
        if (limit >= impl->inbox.size()) {
            batch.swap(impl->inbox);
        } else {
            for (size_t i = 0; i < limit; ++i) {
                batch.push_back(std::move(impl->inbox.front()));
                impl->inbox.pop_front();
            }
        }
    }
    // Runs without the lock, so an item may itself post or call Pending.
    for (std::function<void()>& item : batch) {
        item();
    }
    return batch.size();
}

size_t HubNetwork::Pending() const {
    const std::lock_guard lock(impl->mutex);
    return impl->inbox.size();
}

}  // namespace Korvel::Platform::Hub
