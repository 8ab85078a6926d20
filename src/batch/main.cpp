// The batch program: connects to the database named by the installation settings, runs the
// order hours run over all open orders (or the orders named on the command line), and reports
// on standard output. Reads no input.
#include "batch/Console.h"
#include "batch/HerkunftConsole.h"
#include "batch/Inputs.h"
#include "batch/OpenDatabase.h"
#include "batch/OrderHoursRun.h"
#include "batch/RunGuard.h"
#include "batch/StopSignals.h"
#include "config/LocalIni.h"
#include "db/DMConnection.h"
#include "db/Value.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace sollist;
using batch::PrintLine;

constexpr std::string_view kVersion = "sollist 1.0\n";

constexpr std::string_view kUsage =
    "Aufruf: sollist [--order OFFERT]... [--lock-timeout SEKUNDEN] [--jobs N] [--herkunft]\n"
    "Berechnet Soll- und Iststunden aller offenen Aufträge und speichert sie in AufSStd und\n"
    "Auftrag. Die Datenbank nennt firmen.ini neben dem Programm oder in /etc/sollist.\n"
    "  --order OFFERT            nur dieses Offert neu berechnen (offen oder abgeschlossen);\n"
    "                            mehrfach möglich; die übrigen Aufträge bleiben unberührt\n"
    "  --lock-timeout SEKUNDEN   so lange höchstens auf einen von einem Benutzer gesperrten\n"
    "                            Auftrag warten, dann ihn auslassen (Vorgabe 60; 0 = ohne Grenze)\n"
    "  --jobs N                  N Aufträge zugleich berechnen, jeden auf einer eigenen\n"
    "                            Verbindung (Vorgabe 1; 0 = so viele wie Prozessorkerne)\n"
    "  --herkunft                mit --order: die Herkunft der Sollstunden dieser Offerten als\n"
    "                            Tabelle zeigen, je Tätigkeit ihre Sätze; speichert nichts\n"
    "  --help                    diese Hilfe\n"
    "  --version                 die Programmversion\n"
    "Exit-Status: 0 fertig, 1 nicht begonnen (keine Verbindung zur Datenbank oder das\n"
    "Fehlerprotokoll nicht schreibbar), 2 mit Fehlerzeile abgebrochen,\n"
    "3 fertig, aber Aufträge ausgelassen, 4 eine andere Berechnung läuft, 64 falscher Aufruf,\n"
    "143 oder 130 durch SIGTERM oder SIGINT abgebrochen.\n";

using batch::kExitConnection;
using batch::kExitError;
using batch::TUsageError;
// Statuses of this entry only: 0, 3 and 4 sit around the shared 1 and 2.
constexpr int kExitFinished = 0;
constexpr int kExitSkipped = 3;
constexpr int kExitRunActive = 4;

// --herkunft: explain the orders' target hours instead of storing them.
struct TOptions : batch::TCommonOptions {
    // Seconds to wait for an order a user holds; the parser caps the value at MaxLockTimeout.
    unsigned LockTimeout = 60;
    // Only the run passes this on; the --herkunft path never reads it.
    unsigned Jobs = 1; // workers of the run over all open orders
};

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    // Only --lock-timeout and --jobs are handed to the callback, so any option that is not
    // --lock-timeout is --jobs.
    batch::WalkArguments(argc, argv, options, {"--lock-timeout", "--jobs"},
                         [&](std::string_view option, const std::string& value) {
                             if (option == "--lock-timeout")
                                 options.LockTimeout = batch::ParseWhole(option, value, "Sekunden",
                                                                         db::TIBCConnection::MaxLockTimeout);
                             else
                                 options.Jobs = batch::ParseJobs(option, value);
                         });
    // Checked after the whole line has been walked, because --order may come after --herkunft.
    if (options.Herkunft && options.Orders.empty())
        throw TUsageError{"--herkunft braucht --order"};
    return options;
}

int Run(const TOptions& options, batch::TStopSignals& stop) {
    try {
        config::TLocalIni localIni;
        batch::TDatabaseSettings settings = batch::ReadDatabaseSettings(localIni);
        // An explanation writes nothing the run writes: it neither waits for a run nor holds one up.
        if (!options.Herkunft)
            settings.Connection.ProcessName = batch::RunProcessName;
        // Set before the open, in both modes, so the connection is made with it.
        settings.Connection.LockTimeout = options.LockTimeout;
        // Held by a pointer so the module can be destroyed before the closing line is printed.
        auto dmConnection = std::make_unique<db::TDMConnection>();
        db::TIBCConnection& connection = dmConnection->IBCConnection;

        PrintLine("Verbindung zur Datenbank wird aufgebaut!");
        batch::OpenDatabase(connection, settings);
        // Unlike the report, this context prints progress through PrintLine.
        const TRunContext context{.Connection = connection,
                                  .Console = PrintLine,
                                  .ErrorLogDir = batch::ErrorLogDir(),
                                  .Today = db::Today(),
                                  .Stop = &stop};
        // The log takes the first data problem: found unwritable then, the run would stop part-way.
        if (!options.Herkunft)
            if (const std::string problem = batch::ErrorLogDirProblem(context.ErrorLogDir);
                !problem.empty()) {
                PrintLine("Das Fehlerprotokoll kann nicht geschrieben werden: " + problem +
                          " (Ordner aus TEMP); nichts berechnet.");
                // Status 1, which the usage text lists as "nicht begonnen".
                return kExitConnection;
            }
        TStopWatch watch(context, connection);
        // A signal that arrived while connecting ends the run here, before the overlap check or
        // any transaction.
        if (context.StopRequested())
            throw ERunStopped("Signal vor dem Lauf");
        std::vector<std::string> skipped;
        if (options.Herkunft) {
            // The numbers returned are those that name no order, so an unknown number also yields
            // status 3 in this mode.
            skipped = batch::PrintHerkunft(context, options.Orders);
        } else {
            // An ERunActive raised from here on is mapped to status 4 below. This check comes
            // before the transaction starts.
            batch::RefuseOverlappingRun(connection);
            // One transaction spans the whole run. It is committed only after RunOrderHours
            // returns, so an exception leaves it uncommitted.
            dmConnection->IBCTransaction.StartTransaction();
            skipped = batch::RunOrderHours(context, options.Orders, options.Jobs);
            dmConnection->IBCTransaction.Commit();
        }
        // Teardown order: the watch first, then the connection, then the module that owns it.
        watch.Release();
        connection.Close();
        dmConnection.reset();
        PrintLine("Fertig !");
        // Skipped or unknown orders turn a finished run into status 3.
        return skipped.empty() ? kExitFinished : kExitSkipped;
    } catch (const batch::EConnectionFailed& error) {
        PrintLine(error.what());
        return kExitConnection;
    } catch (const std::exception& error) {
        // A stop cancels the statement running: whatever it raised, the signal is the cause.
        if (stop.Signal() != 0)
            return stop.Report();
        PrintLine(batch::ErrorLine(error));
        // The cast picks out ERunActive: another calculation running gives 4, any other error
        // gives 2.
        return dynamic_cast<const batch::ERunActive*>(&error) != nullptr ? kExitRunActive : kExitError;
    }
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (const std::optional<int> done =
            batch::BeginEntry("sollist", kUsage, kVersion, [&]() -> const batch::TCommonOptions& {
                // The options are assigned inside the callback and returned by reference; the
                // reference stays valid because options outlives BeginEntry.
                options = ParseOptions(argc, argv);
                return options;
            }))
        return *done;
    // The handler is made only after parsing, so --help, --version and usage errors never install
    // it.
    batch::TStopSignals stop(batch::StoppedLine); // before the database client starts threads
    return Run(options, stop);
}
