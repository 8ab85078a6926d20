// The explanation of target hours in the page and the CSV, from a hand-made explanation:
// one <details> per activity row, changes since the run marked with both figures, texts from
// the database escaped, and the report's CSV rules on the Herkunft rows.
#include "ReportTestSupport.h"
#include "report/Csv.h"
#include "report/CsvColumns.h"
#include "report/HerkunftCsv.h"
#include "report/HerkunftHtml.h"
#include "report/HerkunftText.h"

#include <gtest/gtest.h>

#include <string>

namespace sollist::report {
namespace {

using sollstd::THerkunft;
using sollstd::THerkunftBeitrag;
using sollstd::THerkunftGruppe;
using sollstd::THerkunftSatz;
using solltat::TQuellArt;
using support::Count;

// MONT as stored, REGIE stored with actual hours only, ZUS calculated now but not stored.
// Position 1 has two materials asking for MONT, and a part type with an edge row.
THerkunft Explanation() {
    // A hand-made explanation for order A1 with figures picked to be checked: 3 hours times the
    // surcharge 1.1 gives the 3.3 that differs from the order's stored Soll of 2.2.
    THerkunft h;
    h.OfNumm = "A1";
    h.Bekannt = true;
    h.VertZuschl = 1.1;
    h.Stunden = 3;
    h.MitZuschlag = 3.3;
    // The texts carry markup, quotes and an apostrophe for escaping. They start with = or -, which
    // the CSV must prefix with an apostrophe.
    h.Positionen["1"] = "=Schrank <b>&\"Eiche\"'";
    h.Baugruppen[{"1", 1}] = "Korpus & Co";
    // The key is position "1", assembly 1, part type 2, so the part type's header can also name
    // the assembly stored under {"1", 1}.
    h.Teiletypen[{"1", 1, 2}] = {"-Seite <script>alert(1)</script>", "Text <i>kursiv</i>"};
    // The semicolon and quotes in M1's name force the CSV to quote the field and double the
    // quotes.
    h.Materialien = {{"M1", "Platte; \"roh\""}, {"M2", "<Band>"}};

    // Quantity 4 and pieces 4 are the sums of the two sources beneath, 3 from M1 and 1 from M2.
    // The 1.0 is the record's hours, shown as 1,00 h.
    THerkunftSatz mont{"1", 0, "MONT", "Montage", "STK", 4, 4, 0, 15, 0, 1.0, {}};
    mont.Beitraege = {{{TQuellArt::Positionsmaterial, 0, 1, "", "M1"}, "", 3, 3, {.JeEinheit = 3}},
                      {{TQuellArt::Positionsmaterial, 0, 2, "", "M2"}, "", 1, 1, {.JeEinheit = 1}}};
    // Quantity 1234.5 is large enough for the HTML to show a thousands point (1.234,500), which
    // the CSV number column leaves out (1234,500). Unit M1 puts only the length into the
    // derivation.
    THerkunftSatz kanten{"1", 2, "KANTEN", "Kanten", "M1", 1234.5, 2, 2, 0, 0, 1.0, {}};
    kanten.Beitraege = {{{TQuellArt::TeiletypTaetigkeit, 1, 1, "KV", ""},
                         "",
                         1234.5,
                         2,
                         {.JeEinheit = 1, .PosMenge = 2, .Masse = true, .Laenge = 617250, .Breite = 19}}};
    // The group's 2.2 hours with surcharge equal the order's stored MONT Soll, so MONT is not
    // marked changed.
    h.Gruppen.push_back({"MONT", "Montage", "MON", 2, 2.2, {mont, kanten}});
    THerkunftSatz zuschnitt{"1", 2, "ZUSCHN", "Zuschnitt", "M2", 1, 1, 60, 0, 0, 1.0, {}};
    // The source turns material M1 into M2 through the GR row. The page shows this as M1 (GR:
    // Grundmaterial) → M2.
    zuschnitt.Beitraege = {{{TQuellArt::TeiletypMaterial, 1, 0, "GR", "M1"}, "M2", 1, 1}};
    // ZUS has no activity in Order(), so it follows the stored activities and is marked changed:
    // stored 0,00 h, now 1,10 h.
    h.Gruppen.push_back({"ZUS", "Zuschnitt", "ZUS", 1, 1.1, {zuschnitt}});
    return h;
}

// Stored hours for A1. Soll 2.2 is MONT's alone, and IstProd 4.5 is 3.0 + 1.5 from both
// activities. REGIE has actual hours but no Soll, so its block says there are no records.
TOrderHours Order() {
    TOrderHours order;
    order.OfNumm = "A1";
    order.ANumm = "K1";
    order.Bezeichnung = "Küche";
    order.Soll = 2.2;
    order.IstProd = 4.5;
    order.Activities = {{"MONT", "Montage", "MON", 2.2, 3.0}, {"REGIE", "Regie", "REG", 0, 1.5}};
    return order;
}

TEST(HerkunftHtml, EachActivityRowOpensOntoItsRecordsGroupedByPositionAndPartType) {
    const std::string html = HerkunftHtml(Order(), Explanation());
    // MONT and REGIE come from the order's activities in their stored order, then ZUS from the
    // explanation. No <script> from the texts may survive.
    EXPECT_EQ(Count(html, R"(<details class="hk">)"), 3u) << "MONT and REGIE as stored, then ZUS";
    EXPECT_LT(html.find("<span>MONT</span>"), html.find("<span>REGIE</span>"));
    EXPECT_LT(html.find("<span>REGIE</span>"), html.find("<span>ZUS</span>"));
    EXPECT_EQ(Count(html, "<script"), 0u);
    // Escaping covers the apostrophe as &#39; as well as <, >, & and the double quote.
    EXPECT_NE(
        html.find(
            R"(<tr class="p"><th colspan="10">Position 1 =Schrank &lt;b&gt;&amp;&quot;Eiche&quot;&#39;</th>)"),
        std::string::npos);
    // The part type's header joins its name and text with a dash, then adds the assembly with its
    // escaped name.
    EXPECT_NE(
        html.find(
            R"(<tr class="t"><th colspan="10">Teiletyp 2: -Seite &lt;script&gt;alert(1)&lt;/script&gt; – )"
            R"(Text &lt;i&gt;kursiv&lt;/i&gt;, Baugruppe 1 Korpus &amp; Co</th>)"),
        std::string::npos);
    // A record with two sources, each with its quantities beneath it.
    EXPECT_NE(html.find("<tr><td>2 Quellen:</td><td>MONT Montage</td><td>4,000</td><td>STK</td><td>4,000</td>"
                        "<td>0,00</td><td>15,00</td><td>0,00</td><td>1,00 h</td><td></td></tr>\n"
                        R"(<tr class="q"><td>Positionsmaterial 1: M1 Platte; &quot;roh&quot;</td><td></td>)"
                        "<td>3,000</td><td></td><td>3,000</td>"),
              std::string::npos);
    EXPECT_NE(html.find(R"(<tr class="q"><td>Positionsmaterial 2: M2 &lt;Band&gt;</td>)"), std::string::npos);
    EXPECT_NE(html.find("<td>Material M1 Platte; &quot;roh&quot; (GR: Grundmaterial) → M2 &lt;Band&gt;</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>1.234,500</td>"), std::string::npos);
}

TEST(HerkunftHtml, ChangesSinceTheRunShowBothFigures) {
    const std::string html = HerkunftHtml(Order(), Explanation());
    // The order's total and ZUS, which the run did not store; MONT and REGIE read as stored.
    EXPECT_EQ(Count(html, "seit der letzten Berechnung geändert"), 2u);
    // A match at offset 0 shows that the total's change paragraph opens the explanation.
    EXPECT_EQ(
        html.rfind(R"(<p class="geaendert">Soll seit der letzten Berechnung geändert: gespeichert 2,20 h, )"
                   "jetzt 3,30 h.</p>",
                   0),
        0u);
    EXPECT_NE(html.find("<span>Zuschnitt<em class=\"geaendert\">geändert</em></span>"), std::string::npos);
    EXPECT_NE(html.find("gespeichert 0,00 h, jetzt 1,10 h."), std::string::npos);
    EXPECT_NE(html.find("Keine Sätze: die Berechnung ergibt hier kein Soll."), std::string::npos); // REGIE

    // Soll is set equal to MitZuschlag and the unstored ZUS group is dropped. MONT then matches,
    // REGIE has no Soll to differ, and nothing is marked.
    TOrderHours unchanged = Order();
    unchanged.Soll = 3.3;
    THerkunft stored = Explanation();
    stored.Gruppen.pop_back();
    stored.MitZuschlag = 3.3;
    EXPECT_EQ(Count(HerkunftHtml(unchanged, stored), "geändert"), 0u);
    EXPECT_EQ(HerkunftHtml(TOrderHours{}, THerkunft{}), "") << "nothing stored, nothing to explain";
}

// The derivation names every factor that is not 1, and the dimensions the record's unit measures.
TEST(RechenwegText, NamesTheFactorsAndTheDimensionsTheUnitMeasures) {
    using solltat::TSollRechenweg;
    // Each case holds the derivation, the pieces it yields, the record's unit and the expected
    // text.
    const struct {
        TSollRechenweg weg;
        double stueck;
        const char* einheit;
        const char* text;
    } cases[] = {
        {{.JeEinheit = 8}, 8, "STK", "8 Stück"},
        {{.JeEinheit = 2.4, .Erschwernis = 2}, 4.8, "M2", "2,4 × Erschwernis 2 = 4,800 Stück"},
        {{.JeEinheit = 2, .PosMenge = 3, .Schluessel = 1.08, .Erschwernis = 1.5, .Materialfaktor = 0.5},
         4.86,
         "STK",
         "2 × Positionsmenge 3 × Keytabelle 1,08 × Erschwernis 1,5 × Materialfaktor 0,5 = 4,860 Stück"},
        {{.JeEinheit = 1, .PosMenge = 3, .Masse = true, .Laenge = 720, .Breite = 558, .Dicke = 19},
         3,
         "M2",
         "1 × Positionsmenge 3 = 3,000 Stück; je Stück 720 × 558 mm (Länge × Breite)"},
        {{.JeEinheit = 1, .Masse = true, .Laenge = 720, .Breite = 558, .Dicke = 19},
         1,
         "M3",
         "1 Stück; je Stück 720 × 558 × 19 mm (Länge × Breite × Dicke)"},
        {{.JeEinheit = 2, .PosMenge = 1, .Masse = true, .Laenge = 560, .Breite = 19, .Kante = "KL"},
         2,
         "M1",
         "KL: Kante links: 2 × Positionsmenge 1 = 2,000 Stück; je Stück 560 mm (Länge)"},
        {{.JeEinheit = 2, .PosMenge = 3, .CNCWert = 22},
         6,
         "STK",
         "2 × Positionsmenge 3 = 6,000 Stück; CNC-Wert 22 je Stück"},
        // A position material measures in its own unit: no dimensions to show.
        {{.JeEinheit = 3.2, .Materialfaktor = 1.5, .Laenge = 1000},
         4.8,
         "M1",
         "3,2 × Materialfaktor 1,5 = 4,800 Stück"},
        {{.JeEinheit = 1, .Masse = true, .Laenge = 720}, 1, "STK", "1 Stück"},
        {{.JeEinheit = 1, .PosMenge = 0}, 0, "STK", "1 × Positionsmenge 0 = 0,000 Stück"},
    };
    // Only Stueck and Weg are set, and the unit is passed separately. The same dimensions
    // therefore show as length for M1, length × width for M2, all three for M3, and none for STK.
    for (const auto& c : cases) {
        THerkunftBeitrag beitrag;
        beitrag.Stueck = c.stueck;
        beitrag.Weg = c.weg;
        EXPECT_EQ(RechenwegText(beitrag, c.einheit), c.text);
    }
}

TEST(HerkunftCsv, RowsKeepTheReportsRules) {
    TReport report;
    report.Orders = {Order()};
    // The explanation's CSV rows are attached to the order before CsvReport, and Herkunft switches
    // on the added columns.
    report.Orders[0].HerkunftCsv = HerkunftCsv(report.Orders[0], Explanation());
    report.Herkunft = true;
    const std::string csv = CsvReport(report);
    // The three bytes ahead of the header are cut off before parsing.
    const auto rows = support::ParseCsv(std::string_view(csv).substr(3));
    ASSERT_EQ(rows.size(), 1u + 1 + 2 + 3) << csv; // head, order, its two activities, the records
    // The explanation's columns follow the report's own (CsvColumns.h).
    const auto h = [](THerkunftSpalte column) { return std::size_t{kCsvSpalten} + column; };
    // Every row has the full width kCsvSpalten + kHerkunftSpalten, the report's own rows included.
    for (const auto& row : rows) EXPECT_EQ(row.size(), h(kHerkunftSpalten)) << row[0];
    EXPECT_EQ(rows[0][h(hPosition)], "Position");
    EXPECT_EQ(rows[0][h(hStundenMitZuschlag)], "Stunden mit Zuschlag");
    EXPECT_EQ(rows[1][h(hStundenMitZuschlag)], "") << "the report's own rows leave the added columns empty";

    // Rows 4 to 6 are the records in explanation order: mont, kanten, then ZUS's zuschnitt.
    const auto& mont = rows[4];
    EXPECT_EQ(mont[cSatzart], "Herkunft");
    EXPECT_EQ(mont[cOffert], "A1");
    EXPECT_EQ(mont[cTaetigkeit], "MONT");
    EXPECT_EQ(mont[cSoll], "") << "Soll h is what the run stored: on the activity's row";
    EXPECT_EQ(mont[h(hPositionstext)], "'=Schrank <b>&\"Eiche\"'") << "a formula start gets an apostrophe";
    EXPECT_EQ(mont[h(hHerkunft)], "Positionsmaterial 1: M1 Platte; \"roh\" (Menge 3,000, Stück 3,000) + "
                                  "Positionsmaterial 2: M2 <Band> (Menge 1,000, Stück 1,000)");
    // 1.0 hours times VertZuschl 1.1 gives 1.1 with surcharge, both written with four decimals.
    EXPECT_EQ(mont[h(hStundenOhneZuschlag)], "1,0000");
    EXPECT_EQ(mont[h(hStundenMitZuschlag)], "1,1000");
    const auto& kanten = rows[5];
    EXPECT_EQ(kanten[h(hTeiletyp)], "2");
    EXPECT_EQ(kanten[h(hTeiletypname)], "'-Seite <script>alert(1)</script>");
    EXPECT_EQ(kanten[h(hBaugruppe)], "1");
    EXPECT_EQ(kanten[h(hMengeJeEinheit)], "1234,500") << "decimal comma, no thousands point";
    EXPECT_EQ(mont[h(hRechenweg)], "3 Stück + 1 Stück") << "one per source, in the order of Herkunft";
    // The derivation text keeps the thousands point (617.250), unlike the quantity column above.
    EXPECT_EQ(kanten[h(hRechenweg)], "1 × Positionsmenge 2 = 2,000 Stück; je Stück 617.250 mm (Länge)");
    EXPECT_EQ(rows[6][cTaetigkeit], "ZUS") << "groups not stored follow";
    // The semicolon inside M1's name makes the whole Herkunft field quoted, with its quotes
    // doubled.
    EXPECT_NE(csv.find(";\"Positionsmaterial 1: M1 Platte; \"\"roh\"\""), std::string::npos) << "quoted";
}

} // namespace
} // namespace sollist::report
