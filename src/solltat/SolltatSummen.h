#pragma once
// SOLLTAT summed into target hours: the times there are minutes per record, per unit quantity
// and per piece; the sum per reporting activity and cost centre, divided by 60, is hours.
#include <string_view>

namespace sollist::db {
class TIBCConnection;
class TIBCQuery;
} // namespace sollist::db

namespace sollist::solltat {

struct TMSTRecord;

// The minutes of one SOLLTAT row: its share of the fixed time, plus its unit quantity and its
// pieces times their minutes.
inline constexpr std::string_view kSatzMinuten = "TaFixZt+EhMenge*TaVarEh+Stueck*TaVarSt";

// Whether each number column of SOLLTAT that kSatzMinuten reads keeps single precision: the
// program creates them as FLOAT, a table made before may have DOUBLE PRECISION.
struct TSolltatGenauigkeit {
    bool EhMenge = true, Stueck = true, TaVarEh = true, TaVarSt = true, TaFixZt = true;
};
// Asked of the catalogue; a database without SOLLTAT gets the table the program would create.
TSolltatGenauigkeit ReadSolltatGenauigkeit(db::TIBCConnection& connection);

// A record's figures as its SOLLTAT row holds them.
struct TSatzZahlen {
    double EhMenge = 0, Stueck = 0, TaVarEh = 0, TaVarSt = 0, TaFixZt = 0;

    // kSatzMinuten in C++, the same operations in the same order as the server's: from the
    // row's figures it gives the server's value to the bit.
    double Minuten() const;
};
// Raises EOverflow for a figure beyond a single precision column's range, which the server
// refuses to store.
TSatzZahlen SatzZahlen(const TMSTRecord& record, const TSolltatGenauigkeit& genauigkeit);

// Declares query as the sum of SOLLTAT per reporting activity and cost centre: fields TaRmTat,
// TaKoNumm and SollStunden (hours, without surcharge), one row per group.
void DeclareSollStunden(db::TIBCQuery& query);

} // namespace sollist::solltat
