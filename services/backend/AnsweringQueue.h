#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "services/backend/BackendRequest.h"
#include "services/backend/ResponseEnvelope.h"

namespace Korvel::Services::Backend {

class BackendDatabase;

// A request waiting on the answering strand, and where its answer goes.
struct QueuedRequest {
    BackendRequest request;
    // Called on the answering strand with the answer, once what the request wrote is committed (or has failed).
    // Must not block: a session posts the answer to its own strand.
    std::function<void(BackendReply)> deliver;
};

// Answers `batch` in order inside one transaction and commits it once (group commit): a request answered later
// sees what the earlier ones wrote, and each answer is delivered only after the commit that holds its writes.
// When SQLite ends the transaction under a request, or the commit fails, the requests whose writes went with it
// are answered with `failed()` (their effects are gone) and the rest go on in a fresh batch. When no batch can
// begin, each request is answered on its own, committing as it goes. Runs on the thread that owns `database`.
void AnswerBatch(BackendDatabase& database, std::vector<QueuedRequest>& batch,
                 const std::function<BackendReply(BackendRequest&)>& answer,
                 const std::function<BackendReply()>& failed);

// The requests queued for the answering strand from every I/O thread, answered there in batches of up to
// `maxBatch` (AnswerBatch): what arrives while a batch runs forms the next one, so a batch never waits for more.
class AnsweringQueue {
public:
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

    // Holds all by reference; the server owns them and destroys the I/O context (and with it any pending batch)
    // before them.
    AnsweringQueue(Strand& strand, BackendDatabase& database, std::function<BackendReply(BackendRequest&)> answer,
                   std::function<BackendReply()> failed, size_t maxBatch);

    // Any thread.
    void Enqueue(QueuedRequest request);

private:
    void Drain();  // on the strand

    Strand& strand;
    BackendDatabase& database;
    std::function<BackendReply(BackendRequest&)> answer;
    std::function<BackendReply()> failed;
    size_t maxBatch;
    std::mutex mutex;
    std::vector<QueuedRequest> waiting;  // under `mutex`
    bool drainPosted = false;            // under `mutex`
};

}  // namespace Korvel::Services::Backend
