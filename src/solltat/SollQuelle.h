#pragma once
// What asked for a quantity of a target activity record, for callers that explain an order's
// target hours. A record sums the quantities of everything that asked for its (position,
// part-type element, activity); it keeps only the first asker's row numbers. The calculation
// tells an observer of every quantity with its source, so that an explanation can show all of
// them without changing what the records sum to.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sollist::solltat {

struct TMSTRecord;
class TMSTRecordList;
struct TSollHerkunft;

enum class TQuellArt {
    Positionstaetigkeit, // POS_TAT row: Zeile = PTLFD
    Positionsmaterial,   // POS_MAT row: Zeile = APMALFNR, Material
    TeiletypTaetigkeit,  // POSTYTAT row of a part type: Zeile = PTTLFNR, Lage
    TeiletypCNC,         // ATCNC row of a part type: Zeile = ACLFNR
    TeiletypMaterial,    // POSTYMAT row of a part type: Material, Lage
};

struct TSollQuelle {
    TQuellArt Art = TQuellArt::Positionstaetigkeit;
    std::int32_t BgLf = 0;  // part types: the assembly
    std::int32_t Zeile = 0; // running number of the row, where the row has one
    std::string Lage{};     // part-type rows: the position code (edge, layer)
    std::string Material{}; // material rows: the material the row names

    bool operator==(const TSollQuelle&) const = default;
};

// How a reported quantity came about. Its pieces are
//   JeEinheit x PosMenge (if set) x Schluessel x Erschwernis x Materialfaktor,
// its unit quantity the same pieces measured in the unit of the activity: with the dimensions
// where Masse is set, times CNCWert for a CNC row.
struct TSollRechenweg {
    double JeEinheit = 0;             // the row's quantity (per position unit where PosMenge multiplies it)
    std::optional<double> PosMenge{}; // the position quantity that multiplied it, if one did
    double Schluessel = 1;            // quantity factor of the key table that resolved the material
    double Erschwernis = 1;           // difficulty: position activity row, or assembly x part type (x row)
    double Materialfaktor = 1;        // factor of the material's activity row
    double CNCWert = 0;               // CNC rows: the value of the part type's CNC formula per piece
    bool Masse = false;               // the unit quantity measures Laenge, Breite, Dicke (mm)
    double Laenge = 0, Breite = 0, Dicke = 0;
    std::string_view Kante{}; // an activity row on all four edges: the edge measured
};

// Told of every quantity a record receives. The order hours run sets none.
class TSollBeobachter {
public:
    virtual ~TSollBeobachter() = default;
    // `record` already holds the quantity. TatMaterial: for material rows the material whose
    // activity it is (the row's material, its key-table material or a continuation).
    virtual void Beitrag(const TMSTRecord& record, const TSollHerkunft& origin,
                         const std::string& TatMaterial, const TSollRechenweg& weg, double EhMenge,
                         double Stueck) = 0;
    // A data problem of the calculation, which then goes to the observer instead of the
    // calculation error log: an explanation is no run and leaves the run's log alone.
    virtual void Datenproblem(const std::string& text) = 0;
    // The order's records once they are whole (the fixed time shared out), before they are
    // saved (TSolltat::bSpeichern); they are cleared when the call returns.
    virtual void Saetze(const TMSTRecordList& records) = 0;
};

} // namespace sollist::solltat
