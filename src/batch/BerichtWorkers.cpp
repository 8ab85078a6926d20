#include "batch/BerichtWorkers.h"

#include "batch/OpenDatabase.h"
#include "batch/OrderQueue.h"
#include "db/Connection.h"
#include "report/BerichtHerkunft.h"
#include "sollstd/Herkunft.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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
    TErklaerer(const TRunContext& report, const std::string& which)
        : FContext(report.WithConnection(FConnection)) {
        OpenDatabase(FConnection, report.Connection.Settings(), which);
        FWatch.emplace(FContext, FConnection);
    }

    void Start() { FRechnung = std::make_unique<sollstd::THerkunftRechnung>(FContext); }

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
        FWatch.reset();
        FConnection.Close();
    }

private:
    db::TIBCConnection FConnection;
    const TRunContext FContext;       // the report's, on the worker's connection
    std::optional<TStopWatch> FWatch; // from the attach to the close: a stop cancels what runs
    std::unique_ptr<sollstd::THerkunftRechnung> FRechnung;
};

// Closes the workers' connections together, also when a start failed.
struct TClosing {
    std::vector<std::unique_ptr<TErklaerer>>& Pool;
    ~TClosing() {
        std::vector<std::jthread> threads;
        for (auto& worker : Pool) threads.emplace_back([&w = *worker] { w.Finish(); });
    }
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

    const std::size_t count = std::min<std::size_t>(workers, queue.Size());
    std::vector<std::unique_ptr<TErklaerer>> pool;
    for (std::size_t i = 0; i < count; ++i)
        pool.push_back(
            std::make_unique<TErklaerer>(context, fmt::format("Verbindung {} von {}", i + 2, count + 1)));
    const TClosing closing{pool};
    for (auto& worker : pool) worker->Start();
    {
        std::vector<std::jthread> threads;
        threads.reserve(pool.size());
        for (auto& worker : pool)
            threads.emplace_back([&queue, &report, teile, &explained, &w = *worker] {
                w.Run(queue, report, teile, explained);
                w.Finish();
            });
    } // joined
    if (const std::exception_ptr error = queue.Error())
        std::rethrow_exception(error);
}

} // namespace sollist::batch
