#pragma once
// Workers on database connections of their own, for the run's orders (OrderWorkers.cpp) and
// the report's explanations (BerichtWorkers.cpp). Every worker is attached before any of them
// starts, so a limit that refuses an attachment ends the work before anything is written; each
// runs on a thread of its own; all are closed together, also after a failed start, because
// closing many connections one after the other takes seconds.
#include "db/Connection.h"
#include "db/RunContext.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sollist::batch {

// A worker's attachment: its connection, the context derived on it, and the stop's watch over
// it from the attach to the close. The context refers to the connection: neither copied nor moved.
class TWorkerAttachment {
public:
    // which: "Verbindung 2 von 3", for the line of a refused attachment.
    TWorkerAttachment(const TRunContext& parent, const std::string& which);
    TWorkerAttachment(const TWorkerAttachment&) = delete;
    TWorkerAttachment& operator=(const TWorkerAttachment&) = delete;

    const TRunContext& Context() const { return FContext; }
    // Lets the stop's watch go and closes the connection; again: nothing.
    void Close();

private:
    db::TIBCConnection FConnection;
    const TRunContext FContext;
    std::optional<TStopWatch> FWatch;
};

// "Verbindung 2 von 3": the entry's connection is the first.
std::string WorkerName(std::size_t index, std::size_t count);

// Worker: made from (context, which), with Finish() that ends its work and closes its
// attachment, and may be called again.
template <class Worker>
class TWorkerPool {
public:
    // Attaches count workers, one after the other; a refused attachment throws.
    TWorkerPool(const TRunContext& context, std::size_t count) {
        FWorkers.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            FWorkers.push_back(std::make_unique<Worker>(context, WorkerName(i, count)));
    }
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;
    ~TWorkerPool() {
        std::vector<std::jthread> threads;
        for (auto& worker : FWorkers) threads.emplace_back([&w = *worker] { w.Finish(); });
    }

    template <class Action>
    void ForEach(Action action) {
        for (auto& worker : FWorkers) action(*worker);
    }

    // run(worker) on a thread per worker, each worker finished on its thread; returns when all are.
    template <class Action>
    void RunEach(Action run) {
        std::vector<std::jthread> threads;
        threads.reserve(FWorkers.size());
        for (auto& worker : FWorkers)
            threads.emplace_back([&run, &w = *worker] {
                run(w);
                w.Finish();
            });
    }

private:
    std::vector<std::unique_ptr<Worker>> FWorkers;
};

} // namespace sollist::batch
