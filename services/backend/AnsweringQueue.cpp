/*
 * Requests from many threads gather in one vector under a mutex and are answered on a single
 * strand, a batch at a time. Enqueue posts a drain only when none is pending. Drain takes up to
 * maxBatch requests, posts itself again if some remain, and passes its share to AnswerBatch. There
 * each reply is held back until the transaction with its writes has ended, one way or the other.
 */
#include "services/backend/AnsweringQueue.h"

#include <boost/asio/post.hpp>
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "services/backend/BackendDatabase.h"

namespace Korvel::Services::Backend {

void AnswerBatch(BackendDatabase& database, std::vector<QueuedRequest>& batch,
                 const std::function<BackendReply(BackendRequest&)>& answer,
                 const std::function<BackendReply()>& failed) {
    std::vector<std::optional<BackendReply>> replies(batch.size());
    size_t firstUncommitted = 0;  // the first request whose writes the open batch holds
    bool open = database.BeginBatch();
    // The range is half-open. Replies already computed in it are overwritten, since the writes
    // they report are gone.
    const auto failFrom = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            replies[i] = failed();
        }
    };
    const auto deliverUpTo = [&](size_t to) {
        for (size_t i = firstUncommitted; i < to; ++i) {
            DeliverReply(std::move(*replies[i]), std::move(batch[i].deliver));
        }
        firstUncommitted = to;
    };
    for (size_t i = 0; i < batch.size(); ++i) {
        replies[i] = answer(batch[i].request);
        if (!open) {
            deliverUpTo(i + 1);  // committed by itself, as it went
            continue;
        }
        if (database.BatchLost()) {
            // Clears the batch flag, without which BeginBatch would refuse to start another, and
            // drops the work queued for after the commit.
            database.EndBatch();
            // With firstUncommitted at 2 and the loss noticed after request 4, requests 2 to 4 get
            // the failed reply and the next batch starts at 5.
            failFrom(firstUncommitted, i + 1);
            deliverUpTo(i + 1);
            open = database.BeginBatch();
        }
    }
    if (open && !database.EndBatch()) {
        failFrom(firstUncommitted, batch.size());
    }
    deliverUpTo(batch.size());
}

AnsweringQueue::AnsweringQueue(Strand& strand, BackendDatabase& database,
                               std::function<BackendReply(BackendRequest&)> answer,
                               std::function<BackendReply()> failed, size_t maxBatch)
    : strand(strand),
      database(database),
      answer(std::move(answer)),
      failed(std::move(failed)),
      maxBatch(std::max<size_t>(maxBatch, 1)) {}

void AnsweringQueue::Enqueue(QueuedRequest request) {
    {
        std::lock_guard lock(mutex);
        waiting.push_back(std::move(request));
        if (drainPosted) {
            return;
        }
        drainPosted = true;
    }
    // A strand running a batch takes these after it.
    boost::asio::post(strand, [this] { Drain(); });
}

void AnsweringQueue::Drain() {
    std::vector<QueuedRequest> batch;
    bool more = false;
    {
        std::lock_guard lock(mutex);
        if (waiting.size() <= maxBatch) {
            batch.swap(waiting);
        } else {
            const auto end = waiting.begin() + static_cast<std::ptrdiff_t>(maxBatch);
            batch.assign(std::make_move_iterator(waiting.begin()), std::make_move_iterator(end));
            waiting.erase(waiting.begin(), end);
        }
        more = !waiting.empty();
        // Stays set while requests remain, so Enqueue does not post a second drain beside the one
        // posted below.
        drainPosted = more;
    }
    if (more) {
        // After this batch, behind whatever else the strand has queued (timers, tools).
        boost::asio::post(strand, [this] { Drain(); });
    }
    AnswerBatch(database, batch, answer, failed);
}

}  // namespace Korvel::Services::Backend
