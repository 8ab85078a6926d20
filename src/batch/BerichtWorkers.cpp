#include "batch/BerichtWorkers.h"

#include "batch/OrderQueue.h"
#include "batch/WorkerPool.h"
#include "report/BerichtHerkunft.h"
#include "sollstd/Herkunft.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sollist::batch {

namespace {

// One worker: a connection and the calculation of the explanations on it. Everything here
// belongs to the worker's thread while it runs; the queue and, in an order's turn, the report
// are what the threads share.
class TErklaerer {
public:
    // Attaches, and nothing else: every worker is attached before the first order.
    TErklaerer(const TRunContext& report, const std::string& which) : FAttachment(report, which) {}

    void Start() { FRechnung = std::make_unique<sollstd::THerkunftRechnung>(FAttachment.Context()); }

    void Run(TOrderQueue& queue, report::TReport& report, report::TErklaerungTeile teile,
             const std::function<void(report::TOrderHours& order)>& explained) {
        while (const std::optional<std::size_t> position = queue.Take()) {
            report::TOrderHours& order = report.Orders[*position];
            std::exception_ptr error;
            report::TErklaerung erklaerung;
            try {
                erklaerung = report::ErklaereAuftrag(*FRechnung, order, teile);
            } catch (...) {
                error = std::current_exception();
                queue.Stop();
            }
            if (!queue.AwaitTurn(*position)) { // an earlier order failed: this one is not handed over
                queue.EndTurn(*position);
                continue;
            }
            if (!error) {
                try {
                    order.HerkunftHtml = std::move(erklaerung.Html);
                    order.HerkunftCsv = std::move(erklaerung.Csv);
                    if (explained)
                        explained(order);
                } catch (...) {
                    error = std::current_exception();
                    queue.Stop();
                }
            }
            queue.EndTurn(*position, error);
        }
    }

    // Closes the connection; again: nothing.
    void Finish() {
        FRechnung.reset();
        FAttachment.Close();
    }

private:
    TWorkerAttachment FAttachment; // on the report's context
    std::unique_ptr<sollstd::THerkunftRechnung> FRechnung;
};

} // namespace

void ErklaereAuftraege(report::TReport& report, const TRunContext& context, unsigned workers,
                       report::TErklaerungTeile teile,
                       const std::function<void(report::TOrderHours& order)>& explained) {
    if (workers <= 1) {
        report::ErklaereAuftraege(report, context, teile, explained);
        return;
    }
    report.Herkunft = true;
    std::vector<std::string> orders;
    orders.reserve(report.Orders.size());
    for (const report::TOrderHours& order : report.Orders) orders.push_back(order.OfNumm);
    TOrderQueue queue(std::move(orders), context.Stop);

    TWorkerPool<TErklaerer> pool(context, std::min<std::size_t>(workers, queue.Size()));
    pool.ForEach([](TErklaerer& worker) { worker.Start(); });
    pool.RunEach([&](TErklaerer& worker) { worker.Run(queue, report, teile, explained); });
    if (const std::exception_ptr error = queue.Error())
        std::rethrow_exception(error);
}

} // namespace sollist::batch
