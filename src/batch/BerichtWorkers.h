#pragma once
// The explanations of the report (sollist-bericht --herkunft, --ordner) on several workers, as the
// run shares out its orders: each worker has a connection and a calculation of its own, takes
// the orders from one queue and makes an order's part of the page and its CSV rows on its thread;
// they are handed over, and the order's page written, in the order of the report, so the files
// are those of one connection to the byte. Part of the program sollist-bericht only.
#include "db/RunContext.h"
#include "report/BerichtHerkunft.h"
#include "report/ReportData.h"

#include <functional>

namespace sollist::batch {

// Explains every order of the report (report::ErklaereAuftraege): with one worker on the
// context's connection, else on `workers` connections besides it, opened with its settings
// (OpenDatabase), all before the first order ("Verbindung 2 von 3" when one is refused), each
// watched by the context's stop. explained receives each order in the report's order, its
// explanation's strings set, on the thread whose turn it is. The first failed order's error is
// raised once the orders in hand have finished; no order after it is handed over.
void ErklaereAuftraege(report::TReport& report, const TRunContext& context, unsigned workers,
                       report::TErklaerungTeile teile,
                       const std::function<void(report::TOrderHours& order)>& explained);

} // namespace sollist::batch
