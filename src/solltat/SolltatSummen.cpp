/*
 * Reads which SOLLTAT number columns are single precision and rounds a record's figures the same
 * way, so the minutes computed in C++ match what the server computes from the stored row.
 * ReadSolltatGenauigkeit supplies the flags that SatzZahlen uses to round each figure, and
 * TSatzZahlen::Minuten then evaluates the kSatzMinuten expression on those rounded figures.
 * DeclareSollStunden puts the same expression into the grouped SQL sum.
 */
#include "solltat/SolltatSummen.h"

#include "common/Errors.h"
#include "db/Connection.h"
#include "db/Convert.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "solltat/MSTRecord.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace sollist::solltat {

using db::TFieldType;

// Declared SQL and fields are laid out as tables: not reformatted.
// clang-format off
void DeclareSollStunden(db::TIBCQuery& query) {
    // The query builds its sum from the kSatzMinuten text itself, so SQL and Minuten cannot drift
    // apart; dividing by 60 turns the minutes into hours.
    db::Declare(query,
                {"SELECT TaRmTat,TaKoNumm,Sum(" + std::string(kSatzMinuten) + ")/60 as SollStunden",
                 "FROM solltat", "GROUP BY TaRmTat,TaKoNumm"},
                {{"TaRmTat", TFieldType::ftString, 10},
                 {"TaKoNumm", TFieldType::ftString, 3},
                 {"SollStunden", TFieldType::ftFloat}});
}
// clang-format on

TSolltatGenauigkeit ReadSolltatGenauigkeit(db::TIBCConnection& connection) {
    constexpr std::int64_t kFloat = 10; // RDB$FIELD_TYPE of FLOAT
    TSolltatGenauigkeit genauigkeit;
    connection
        .Prepare("SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS rf "
                 "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                 "WHERE rf.RDB$RELATION_NAME = 'SOLLTAT'")
        .Query({}, [&](std::vector<db::TValue>& row) {
            const std::string column = db::ValueToString(row.at(0));
            // Any other field type, such as DOUBLE PRECISION, counts as not single, and the figure
            // is kept unrounded.
            const bool einfach = db::ValueToInteger(row.at(1)) == kFloat;
            // Catalogue names are upper case and trimmed in the query; a column not listed here
            // leaves every flag unchanged.
            for (auto [name, flag] :
                 {std::pair{"EHMENGE", &genauigkeit.EhMenge}, std::pair{"STUECK", &genauigkeit.Stueck},
                  std::pair{"TAVAREH", &genauigkeit.TaVarEh}, std::pair{"TAVARST", &genauigkeit.TaVarSt},
                  std::pair{"TAFIXZT", &genauigkeit.TaFixZt}})
                if (column == name)
                    *flag = einfach;
        });
    return genauigkeit;
}

// Compiled without fused multiply-add (CMakeLists.txt): the server rounds each product.
double TSatzZahlen::Minuten() const { return TaFixZt + EhMenge * TaVarEh + Stueck * TaVarSt; }

TSatzZahlen SatzZahlen(const TMSTRecord& record, const TSolltatGenauigkeit& genauigkeit) {
    // The server rounds a double to the nearest single, as the cast does, and refuses one
    // beyond the single range (the run ends there).
    auto held = [&record](const char* column, double value, bool einfach) {
        if (!einfach)
            return value;
        // The range is checked before the cast, because casting a double outside float range is
        // undefined behaviour.
        if (std::fabs(value) > std::numeric_limits<float>::max())
            throw EOverflow(
                fmt::format("Satz {}/{}/{}: {} {:g} liegt außerhalb des Bereichs der Spalte in SOLLTAT",
                            record.SollPos, record.Element, record.Taetigkeit, column, value));
        // For example, 0.1 becomes 0.100000001490116119384765625, the value the column gives back.
        return static_cast<double>(static_cast<float>(value));
    };
    // The values are listed in TSatzZahlen's member order, because aggregate initialisation fills
    // the members by position.
    return {held("EhMenge", record.EhMenge, genauigkeit.EhMenge),
            held("Stueck", record.Stueck, genauigkeit.Stueck),
            held("TaVarEh", record.TaVarEh, genauigkeit.TaVarEh),
            held("TaVarSt", record.TaVarSt, genauigkeit.TaVarSt),
            held("TaFixZt", record.TaFixZt, genauigkeit.TaFixZt)};
}

} // namespace sollist::solltat
