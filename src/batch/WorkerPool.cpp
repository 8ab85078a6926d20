/*
 * Opens a worker's own connection with the parent's settings, derives a context bound to it and
 * starts the stop watch. Close undoes both of these.
 */
#include "batch/WorkerPool.h"

#include "batch/OpenDatabase.h"

#include <fmt/format.h>

namespace sollist::batch {

TWorkerAttachment::TWorkerAttachment(const TRunContext& parent, const std::string& which)
    : FContext(parent.WithConnection(FConnection)) {
    OpenDatabase(FConnection, parent.Connection.Settings(), which);
    FWatch.emplace(FContext, FConnection);
}

void TWorkerAttachment::Close() {
    FWatch.reset();
    FConnection.Close();
}

// Index 0 of 2 gives "Verbindung 2 von 3", because the entry's connection counts as the first.
std::string WorkerName(std::size_t index, std::size_t count) {
    return fmt::format("Verbindung {} von {}", index + 2, count + 1);
}

} // namespace sollist::batch
