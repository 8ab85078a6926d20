#include "batch/OrderWorkers.h"

#include "batch/BLXExport.h"
#include "batch/OrderQueue.h"
#include "batch/WorkerPool.h"
#include "solltat/SolltatWriter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace sollist::batch {

namespace {

// One worker: a connection, an order hours module on it and a run of it whose orders' lines
// are written in their turn. Everything here belongs to the worker's thread while it runs;
// only the queue is shared.
class TWorker {
public:
    // Attaches, and nothing else: every worker is attached before the run changes anything.
    TWorker(const TRunContext& run, const std::string& which) : FAttachment(run, which) {}

    void Start(const TStammdaten* seed) {
        FModule = std::make_unique<Tdm_BLXExport>(FAttachment.Context());
        FRun = std::make_unique<Tdm_BLXExport::TRun>(*FModule, Tdm_BLXExport::TRun::TLines::InTurn, seed);
    }

    void Run(TOrderQueue& queue) { Skipped = FRun->Work(queue); }

    // Ends the run and closes the connection; again: nothing.
    void Finish() {
        FRun.reset();
        FModule.reset();
        FAttachment.Close();
    }

    // Positions of the orders skipped (held by a user, or gone).
    std::vector<std::size_t> Skipped;

private:
    TWorkerAttachment FAttachment; // on the run's context
    std::unique_ptr<Tdm_BLXExport> FModule;
    std::unique_ptr<Tdm_BLXExport::TRun> FRun;
};

} // namespace

std::vector<std::string> RunOrderHoursOnWorkers(const TRunContext& context, unsigned workers,
                                                const TStammdaten* seed) {
    Tdm_BLXExport module(context); // lists the orders; each worker reads the surcharge again
    TOrderQueue queue(module.ListOpenOrders(), context.Stop);

    // Every attachment first: a limit of the server's or this process's that refuses one ends
    // the run here, before anything is written.
    TWorkerPool<TWorker> pool(context, std::min<std::size_t>(workers, queue.Size()));
    // Made here, once: workers starting together would each find it missing and create it.
    solltat::CreateSolltat(context.Connection);
    pool.ForEach([seed](TWorker& worker) { worker.Start(seed); });
    pool.RunEach([&queue](TWorker& worker) { worker.Run(queue); });
    if (const std::exception_ptr error = queue.Error())
        std::rethrow_exception(error);

    std::vector<std::size_t> skipped;
    pool.ForEach([&skipped](TWorker& worker) {
        skipped.insert(skipped.end(), worker.Skipped.begin(), worker.Skipped.end());
    });
    std::sort(skipped.begin(), skipped.end());
    std::vector<std::string> orders;
    orders.reserve(skipped.size() + module.SkippedOrders.size());
    for (const std::size_t position : skipped) orders.push_back(queue.Order(position));
    module.DeleteRowsOfClosedOrders(); // AufSStd rows held of orders no longer open
    orders.insert(orders.end(), module.SkippedOrders.begin(), module.SkippedOrders.end());
    return orders;
}

} // namespace sollist::batch
