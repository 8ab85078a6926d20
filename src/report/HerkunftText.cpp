/*
 * Turns a THerkunft, the breakdown of an order's target hours, into plain text. QuellText names
 * each source and Gliedere places a group's records under position and part-type headings.
 * RechenwegText writes out the product that gave a source its pieces. AppendGruppe feeds headings
 * and cell rows into a TTextTabelle, which measures every cell row before writing any, so column
 * widths hold across a whole group. The TGliederung entries point into the group's records and are
 * valid only while that group lives.
 */
#include "report/HerkunftText.h"

#include "common/Text.h"
#include "report/Format.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace sollist::report {

using sollstd::THerkunft;
using sollstd::THerkunftBeitrag;
using sollstd::THerkunftGruppe;
using sollstd::THerkunftSatz;
using solltat::TQuellArt;

namespace {

// An empty name leaves the bare number, so a lookup that finds nothing still prints something.
std::string Named(const std::string& number, const std::string& name) {
    return name.empty() ? number : number + " " + name;
}

// For example, "Tätigkeitszeile 1" with "KV" gives "Tätigkeitszeile 1 (KV: Kante vorne)"; an empty
// code adds nothing.
std::string WithCode(const std::string& text, const std::string& code) {
    return code.empty() ? text : text + " (" + LageText(code) + ")";
}

// The assembly of a part-type record: that of its first source.
std::int32_t BaugruppeOf(const THerkunftSatz& satz) {
    // A record without sources yields assembly 0 instead of reading an empty list.
    return satz.Beitraege.empty() ? 0 : satz.Beitraege.front().Quelle.BgLf;
}

// ": name" and " – text" are added only when the lookup finds a part type that has them. A failed
// lookup leaves the element number and the assembly.
std::string TeiletypKopf(const THerkunft& herkunft, const THerkunftSatz& satz) {
    const std::int32_t bgLf = BaugruppeOf(satz);
    std::string kopf = fmt::format("Teiletyp {}", satz.Element);
    if (const sollstd::THerkunftTeiletyp* t = herkunft.Teiletyp(satz.SollPos, bgLf, satz.Element)) {
        if (!t->Name.empty())
            kopf += ": " + t->Name;
        if (!t->Text.empty())
            kopf += " – " + t->Text;
    }
    return kopf + ", " + Named(fmt::format("Baugruppe {}", bgLf), herkunft.BaugruppeName(satz.SollPos, bgLf));
}

// Counts code points rather than bytes, so "ä", "×" or "–" takes one column like an ASCII letter.
// The counter steps once per NextCodePoint call, which moves pos on.
std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) text::NextCodePoint(text, pos);
    return count;
}

// A table of text cells whose columns are as wide as their widest cell; headings and lines of
// their own stand between the rows.
class TTextTabelle {
public:
    // Rows in AppendGruppe list their ten cells in the order of the column titles; a shorter list
    // leaves the rest empty.
    static constexpr std::size_t kSpalten = 10;
    using TZeile = std::array<std::string, kSpalten>;

    // A heading is stored with empty cells, and AppendTo tells the kinds apart by whether the
    // first string is empty. Empty heading text would therefore print as a blank cell row.
    void Kopf(const std::string& line) { FZeilen.push_back({line, {}}); }
    void Zeile(TZeile cells) { FZeilen.emplace_back(std::string(), std::move(cells)); }

    // The first pass takes each column's widest cell over cell rows only, so headings never widen
    // a column. The second pass writes headings unchanged and pads cells to width, with two spaces
    // between columns.
    void AppendTo(std::vector<std::string>& lines) const {
        std::array<std::size_t, kSpalten> width{};
        for (const auto& z : FZeilen)
            if (z.first.empty())
                for (std::size_t c = 0; c < kSpalten; ++c)
                    width[c] = std::max(width[c], Characters(z.second[c]));
        for (const auto& z : FZeilen) {
            if (!z.first.empty()) {
                lines.push_back(z.first);
                continue;
            }
            // Six spaces puts cells deeper than the two- and four-space headings they stand under.
            std::string line = "      ";
            for (std::size_t c = 0; c < kSpalten; ++c) {
                const std::string fill(width[c] - Characters(z.second[c]), ' ');
                // Text columns left, figures right.
                line += c < 2 || c == 3 || c == kSpalten - 1 ? z.second[c] + fill : fill + z.second[c];
                if (c + 1 < kSpalten)
                    line += "  ";
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
        }
    }

private:
    std::vector<std::pair<std::string, TZeile>> FZeilen;
};

// The column titles are added as an ordinary row, so they count toward the widths. A record with
// several sources gets a summary row with its totals and "n Quellen:", followed by one indented
// row per source. Each source row holds only its quantity, pieces and calculation.
void AppendGruppe(std::vector<std::string>& lines, const THerkunft& herkunft, const THerkunftGruppe& gruppe) {
    lines.emplace_back();
    lines.push_back(fmt::format("{}, Kostenstelle {}: {} ohne Zuschlag, {} mit Zuschlag ({})",
                                Named(gruppe.RmTat, gruppe.RmName), gruppe.KoNumm,
                                FormatHours(gruppe.Stunden), FormatHours(gruppe.MitZuschlag),
                                SaetzeText(gruppe.Saetze.size())));
    TTextTabelle tabelle;
    tabelle.Zeile({"Herkunft", "Tätigkeit", "Menge", "Einheit", "Stück", "min/Einheit", "min/Stück",
                   "Fixzeit min", "Stunden", "Rechenweg"});
    for (const TGliederung& g : Gliedere(herkunft, gruppe)) {
        if (g.Art != TGliederung::TArt::Satz) {
            // Position headings are indented two spaces and part-type headings four, so part types
            // nest under their position.
            tabelle.Kopf((g.Art == TGliederung::TArt::Position ? "  " : "    ") + g.Kopf);
            continue;
        }
        const THerkunftSatz& s = *g.Satz;
        const bool einzeln = s.Beitraege.size() == 1;
        tabelle.Zeile({einzeln ? QuellText(herkunft, s, s.Beitraege.front())
                               : fmt::format("{} Quellen:", s.Beitraege.size()),
                       Named(s.Taetigkeit, s.TaName), Menge(s.EhMenge), s.TaEinhKz, Menge(s.Stueck),
                       Minuten(s.TaVarEh), Minuten(s.TaVarSt), Minuten(s.TaFixZt), FormatNumber(s.Stunden),
                       einzeln ? RechenwegText(s.Beitraege.front(), s.TaEinhKz) : std::string()});
        if (!einzeln)
            for (const THerkunftBeitrag& b : s.Beitraege)
                tabelle.Zeile({"  " + QuellText(herkunft, s, b), "", Menge(b.EhMenge), "", Menge(b.Stueck),
                               "", "", "", "", RechenwegText(b, s.TaEinhKz)});
    }
    tabelle.AppendTo(lines);
}

} // namespace

// Starts from the kind's label with its row, material or position code, then adds the material the
// activity came from. Only for the three part-type kinds is the source's assembly prefixed when it
// differs from the record's first source, e.g. "Baugruppe 2, CNC-Zeile 3" in a record of assembly
// 1.
std::string QuellText(const THerkunft& herkunft, const THerkunftSatz& satz, const THerkunftBeitrag& beitrag) {
    const solltat::TSollQuelle& q = beitrag.Quelle;
    std::string text;
    switch (q.Art) {
    case TQuellArt::Positionstaetigkeit: text = fmt::format("Positionstätigkeit {}", q.Zeile); break;
    case TQuellArt::Positionsmaterial:
        text = fmt::format("Positionsmaterial {}: {}", q.Zeile,
                           Named(q.Material, herkunft.MaterialName(q.Material)));
        break;
    case TQuellArt::TeiletypTaetigkeit:
        text = WithCode(fmt::format("Tätigkeitszeile {}", q.Zeile), q.Lage);
        break;
    case TQuellArt::TeiletypCNC: text = fmt::format("CNC-Zeile {}", q.Zeile); break;
    case TQuellArt::TeiletypMaterial:
        text = WithCode("Material " + Named(q.Material, herkunft.MaterialName(q.Material)), q.Lage);
        break;
    }
    if (!beitrag.TatMaterial.empty())
        text += " → " + Named(beitrag.TatMaterial, herkunft.MaterialName(beitrag.TatMaterial));
    const bool teiletyp = q.Art == TQuellArt::TeiletypTaetigkeit || q.Art == TQuellArt::TeiletypCNC ||
                          q.Art == TQuellArt::TeiletypMaterial;
    if (teiletyp && q.BgLf != BaugruppeOf(satz))
        text = Named(fmt::format("Baugruppe {}", q.BgLf), herkunft.BaugruppeName(satz.SollPos, q.BgLf)) +
               ", " + text;
    return text;
}

// A heading is emitted only where something differs from the previous record. Sorted records
// therefore get one heading per position and part type; unsorted ones would repeat headings.
// Example: (P1, element 0), (P1, 2, assembly 1), (P1, 2, assembly 1), (P2, 2, assembly 1) gives
// Position P1, record, Teiletyp 2, record, record, Position P2, Teiletyp 2, record.
std::vector<TGliederung> Gliedere(const THerkunft& herkunft, const THerkunftGruppe& gruppe) {
    std::vector<TGliederung> out;
    const THerkunftSatz* previous = nullptr;
    for (const THerkunftSatz& satz : gruppe.Saetze) {
        const bool newPosition = previous == nullptr || previous->SollPos != satz.SollPos;
        if (newPosition)
            out.push_back({TGliederung::TArt::Position,
                           "Position " + Named(satz.SollPos, herkunft.PositionText(satz.SollPos)), nullptr});
        const bool newElement =
            newPosition || previous->Element != satz.Element || BaugruppeOf(*previous) != BaugruppeOf(satz);
        // Element 0 marks a record of the position itself and gets no part-type heading. A new
        // position always repeats the part-type heading, even for the same element.
        if (satz.Element != 0 && newElement)
            out.push_back({TGliederung::TArt::Teiletyp, TeiletypKopf(herkunft, satz), nullptr});
        out.push_back({TGliederung::TArt::Satz, {}, &satz});
        previous = &satz;
    }
    return out;
}

std::string Menge(double value) { return FormatNumber(value, 3); }

std::string Minuten(double value) { return FormatNumber(value, 2); }

// 1.1 gives 10.000000000000009, which is within 1e-9 of 10, so "10 %". 1.125 gives 12.5 and keeps
// two decimals.
std::string Zuschlag(double vertZuschl) {
    const double percent = (vertZuschl - 1.0) * 100.0;
    const bool whole = std::fabs(percent - std::round(percent)) < 1e-9; // the setting is an integer
    return FormatNumber(percent, whole ? 0 : 2) + " %";
}

const std::string_view kSaetzeErklaert =
    "Ein Satz ist eine Zeile der Sollberechnung: eine Tätigkeit einer Position oder eines Teiletyps mit "
    "ihrer Menge, ihren Stück und ihren Vorgabezeiten; ihre Stunden summiert ergeben das Soll.";

// Linear search of the short codes; an unknown code such as "XY" is returned unchanged.
std::string LageText(const std::string& code) {
    static const std::pair<std::string_view, std::string_view> kNamen[] = {
        {"KV", "Kante vorne"},      {"KH", "Kante hinten"},  {"KL", "Kante links"}, {"KR", "Kante rechts"},
        {"KA", "alle vier Kanten"}, {"GR", "Grundmaterial"}, {"OV", "Belag vorne"}, {"OH", "Belag hinten"},
    };
    for (const auto& [kurz, name] : kNamen)
        if (code == kurz)
            return code + ": " + std::string(name);
    return code;
}

namespace {

// A factor or a count as short as it is exact to three decimals: "2", "1,5", "0,125".
std::string Kurz(double value) {
    // Only text with a decimal comma is trimmed, so "1500" keeps its zeros. "1,500" becomes "1,5",
    // and "2,000" loses the bare comma to become "2".
    std::string text = FormatNumber(value, 3);
    if (text.find(',') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == ',')
            text.pop_back();
    }
    return text;
}

// The dimensions the unit measures, with their names.
std::string Masse(const solltat::TSollRechenweg& w, const std::string& einheit) {
    // Units other than these three give empty text, which RechenwegText treats as nothing to add.
    if (einheit == "M1")
        return Kurz(w.Laenge) + " mm (Länge)";
    if (einheit == "M2")
        return Kurz(w.Laenge) + " × " + Kurz(w.Breite) + " mm (Länge × Breite)";
    if (einheit == "M3")
        return Kurz(w.Laenge) + " × " + Kurz(w.Breite) + " × " + Kurz(w.Dicke) +
               " mm (Länge × Breite × Dicke)";
    return {};
}

} // namespace

// Multiplies left to right from the per-unit amount. The position quantity is shown whenever it is
// set, even 1; the other factors are shown only when they are not exactly 1. " = pieces" follows
// only if something was multiplied. A CNC value replaces the dimensions, and dimensions appear
// only when set and the unit is M1, M2 or M3.
std::string RechenwegText(const THerkunftBeitrag& beitrag, const std::string& einheit) {
    const solltat::TSollRechenweg& w = beitrag.Weg;
    std::string text = w.Kante.empty() ? std::string() : LageText(std::string(w.Kante)) + ": ";
    text += Kurz(w.JeEinheit);
    bool multipliziert = false;
    auto faktor = [&](std::string_view name, double value) {
        if (value == 1.0)
            return;
        text += " × " + std::string(name) + " " + Kurz(value);
        multipliziert = true;
    };
    if (w.PosMenge) {
        text += " × Positionsmenge " + Kurz(*w.PosMenge);
        multipliziert = true;
    }
    faktor("Keytabelle", w.Schluessel);
    faktor("Erschwernis", w.Erschwernis);
    faktor("Materialfaktor", w.Materialfaktor);
    text += (multipliziert ? " = " + Menge(beitrag.Stueck) : std::string()) + " Stück";
    if (w.CNCWert != 0)
        text += "; CNC-Wert " + Kurz(w.CNCWert) + " je Stück";
    else if (w.Masse && !Masse(w, einheit).empty())
        text += "; je Stück " + Masse(w, einheit);
    return text;
}

std::string SaetzeText(std::size_t count) { return count == 1 ? "1 Satz" : fmt::format("{} Sätze", count); }

std::vector<std::string> HerkunftTabelle(const THerkunft& herkunft) {
    std::vector<std::string> lines;
    // An empty designation adds nothing rather than empty brackets.
    const std::string name = herkunft.Bezeichnung.empty() ? "" : " (" + herkunft.Bezeichnung + ")";
    lines.push_back(fmt::format("Offert {}{}: Herkunft der Sollstunden, {} ohne Zuschlag, {} mit Zuschlag {}",
                                herkunft.OfNumm, name, FormatHours(herkunft.Stunden),
                                FormatHours(herkunft.MitZuschlag), Zuschlag(herkunft.VertZuschl)));
    for (const std::string& hinweis : herkunft.Hinweise)
        lines.push_back("Meldung der Berechnung: " + hinweis);
    // Exactly one of the explanation and "Keine Sollstunden." follows the calculation's messages.
    if (!herkunft.Gruppen.empty())
        lines.emplace_back(kSaetzeErklaert);
    if (herkunft.Gruppen.empty())
        lines.emplace_back("Keine Sollstunden.");
    for (const THerkunftGruppe& gruppe : herkunft.Gruppen) AppendGruppe(lines, herkunft, gruppe);
    return lines;
}

} // namespace sollist::report
