/*
 * Renders one order's calculation as an HTML fragment: a notice when the order's target changed
 * since the run, the calculation's messages, a hint, a header grid and one collapsible details
 * element per pair from Abgleiche. Each summary repeats the activity table's row, and its body
 * holds AppendGruppe's table of records, ordered by Gliedere into headings and records. The header
 * and every summary carry seven spans, matching the seven column widths of the grid in
 * kHerkunftStyle, and every row of the record table fills its ten columns.
 */
#include "report/HerkunftHtml.h"

#include "report/BerichtHerkunft.h"
#include "report/Format.h"
#include "report/HerkunftText.h"
#include "report/Html.h"

#include <fmt/format.h>

#include <iterator>

namespace sollist::report {

using sollstd::THerkunft;
using sollstd::THerkunftBeitrag;
using sollstd::THerkunftGruppe;
using sollstd::THerkunftSatz;

// The summaries are grids with the columns of the activity table they stand for; the figures of
// the records align right, their unit left.
const std::string_view kHerkunftStyle = R"(
div.hk-kopf,details.hk>summary{display:grid;grid-template-columns:14% 30% 12% 12% 12% 12% 8%;padding:.12em .4em;border-bottom:1px solid #dde2e7}
div.hk-kopf{background:#eef1f4;font-weight:600;border-bottom-color:#9aa5b1}
details.hk>summary{cursor:pointer;list-style:none}
details.hk>summary::-webkit-details-marker{display:none}
details.hk>summary>span:first-child::before{content:"▸ ";color:#56606b}
details.hk[open]>summary>span:first-child::before{content:"▾ "}
summary.ueber .d{color:var(--ueber);font-weight:600}
div.hk-saetze{margin:.2em 0 .6em 1.2em}
div.hk-saetze p{margin:.2em 0;font-size:.9em}
.geaendert{color:var(--ueber);font-weight:600}
em.geaendert{font-style:normal;font-size:.85em;margin-left:.5em}
table.saetze{font-size:.9em}
table.saetze td:nth-child(n+3){text-align:right;white-space:nowrap}
table.saetze td:nth-child(4),table.saetze td:nth-child(10){text-align:left}
table.saetze td:nth-child(10){white-space:normal;color:#56606b}
table.saetze td:nth-child(2){white-space:nowrap}
table.saetze tr.p th{background:#f5f7f9;text-align:left;font-weight:600}
table.saetze tr.t th{text-align:left;font-weight:normal;font-style:italic;padding-left:1.2em}
table.saetze tr.q td:first-child{padding-left:1.6em;color:#56606b}
ul.meldungen{margin:.2em 0 .5em;font-size:.9em;color:var(--ueber)}
)";

namespace {

using Out = std::back_insert_iterator<std::string>;

// An empty class gives a plain span; only the text is escaped, and the callers here pass fixed
// class names.
void AppendSpan(std::string& out, std::string_view cssClass, const std::string& text) {
    if (cssClass.empty())
        out += "<span>";
    else
        fmt::format_to(Out(out), R"(<span class="{}">)", cssClass);
    out += HtmlEscape(text);
    out += "</span>";
}

// The row of the activity table as the summary: the stored figures, or zeros for a group the
// run did not store.
void AppendSummary(std::string& out, const TAbgleich& abgleich, bool geaendert) {
    // Abgleiche never yields a pair with both sides missing, so when no row was stored the group
    // supplies activity, name and cost centre.
    const TActivityHours* row = abgleich.Gespeichert;
    const THerkunftGruppe* gruppe = abgleich.Gruppe;
    const double soll = abgleich.GespeichertSoll();
    const double ist = row != nullptr ? row->Ist : 0.0;
    // Time and material is compared with nothing.
    const bool regie = row != nullptr && row->Regie();
    // For a Regie row the difference is taken from zero: with Soll 10 and Ist 12 the Ist column
    // shows 12, the difference is formatted from 0 − 10, and the last column reads Regie instead
    // of a percentage.
    const double gezaehlt = regie ? 0.0 : ist;
    out += Overrun(gezaehlt - soll) ? R"(<summary class="ueber">)" : "<summary>";
    AppendSpan(out, "", row != nullptr ? row->RmTat : gruppe->RmTat);
    out += "<span>";
    out += HtmlEscape(row != nullptr ? row->Name : gruppe->RmName);
    // The marker goes inside the name's span, so it stays in the name's grid column.
    if (geaendert)
        out += R"(<em class="geaendert">geändert</em>)";
    out += "</span>";
    AppendSpan(out, "", row != nullptr ? row->KoNumm : gruppe->KoNumm);
    AppendSpan(out, "n", FormatHours(soll));
    AppendSpan(out, "n", FormatHours(ist));
    AppendSpan(out, "n d", FormatDifference(gezaehlt - soll));
    // percent is read only when PercentOfTarget returns true; otherwise the column reads "ohne
    // Soll".
    double percent = 0;
    if (regie)
        AppendSpan(out, "n ohne", "Regie");
    else if (PercentOfTarget(gezaehlt - soll, soll, percent))
        AppendSpan(out, "n d", FormatPercent(percent));
    else
        AppendSpan(out, "n ohne", "ohne Soll");
    out += "</summary>\n";
}

// One table row with each cell escaped; its only caller gives ten cells, one per header column.
void AppendCells(std::string& out, std::initializer_list<std::string> cells) {
    out += "<tr>";
    for (const std::string& cell : cells) {
        out += "<td>";
        out += HtmlEscape(cell);
        out += "</td>";
    }
    out += "</tr>\n";
}

void AppendSatz(std::string& out, const THerkunft& herkunft, const THerkunftSatz& s) {
    const bool einzeln = s.Beitraege.size() == 1;
    // With one source, the record's row names it and shows its Rechenweg; with several, it reads
    // e.g. "3 Quellen:" with an empty Rechenweg, and one row per source follows.
    AppendCells(out, {einzeln ? QuellText(herkunft, s, s.Beitraege.front())
                              : fmt::format("{} Quellen:", s.Beitraege.size()),
                      s.TaName.empty() ? s.Taetigkeit : s.Taetigkeit + " " + s.TaName, Menge(s.EhMenge),
                      s.TaEinhKz, Menge(s.Stueck), Minuten(s.TaVarEh), Minuten(s.TaVarSt), Minuten(s.TaFixZt),
                      FormatHours(s.Stunden), einzeln ? RechenwegText(s.Beitraege.front(), s.TaEinhKz) : ""});
    if (einzeln)
        return;
    // Each source row fills only cells 1, 3, 5 and 10 (source, Menge, Stück, Rechenweg); the empty
    // cells keep it aligned under the ten header columns.
    for (const THerkunftBeitrag& b : s.Beitraege) {
        out += R"(<tr class="q"><td>)";
        out += HtmlEscape(QuellText(herkunft, s, b));
        fmt::format_to(
            Out(out), "</td><td></td><td>{}</td><td></td><td>{}</td><td></td><td></td><td></td><td></td><td>",
            Menge(b.EhMenge), Menge(b.Stueck));
        out += HtmlEscape(RechenwegText(b, s.TaEinhKz));
        out += "</td></tr>\n";
    }
}

void AppendGruppe(std::string& out, const THerkunft& herkunft, const THerkunftGruppe& gruppe) {
    // The group's line gives the number of records, the hours without surcharge, the surcharge
    // from VertZuschl and the hours with it.
    fmt::format_to(Out(out), "<p>{} · Soll ohne Zuschlag {} · mit Zuschlag {}: {}</p>\n",
                   SaetzeText(gruppe.Saetze.size()), FormatHours(gruppe.Stunden),
                   Zuschlag(herkunft.VertZuschl), FormatHours(gruppe.MitZuschlag));
    out +=
        "<table class=\"saetze\">\n<thead><tr><th>Herkunft</th><th>Tätigkeit</th><th>Menge</th><th>Einheit</th>"
        "<th>Stück</th><th>min/Einheit</th><th>min/Stück</th><th>Fixzeit min</th>"
        "<th>Stunden ohne Zuschlag</th><th>Rechenweg</th></tr></thead>\n<tbody>\n";
    // Gliedere interleaves headings with the records; Position headings get row class p and the
    // other headings class t, each spanning all ten columns.
    for (const TGliederung& g : Gliedere(herkunft, gruppe)) {
        if (g.Art == TGliederung::TArt::Satz) {
            AppendSatz(out, herkunft, *g.Satz);
            continue;
        }
        out += g.Art == TGliederung::TArt::Position ? R"(<tr class="p"><th colspan="10">)"
                                                    : R"(<tr class="t"><th colspan="10">)";
        out += HtmlEscape(g.Kopf);
        out += "</th></tr>\n";
    }
    out += "</tbody>\n</table>\n";
}

// Used both for the order-level notice and in each changed pair, showing the stored and the
// current figure.
void AppendGeaendert(std::string& out, double gespeichert, double jetzt) {
    fmt::format_to(
        Out(out),
        R"(<p class="geaendert">Soll seit der letzten Berechnung geändert: gespeichert {}, jetzt {}.</p>)"
        "\n",
        FormatHours(gespeichert), FormatHours(jetzt));
}

} // namespace

std::string HerkunftHtml(const TOrderHours& order, const THerkunft& herkunft) {
    const std::vector<TAbgleich> abgleiche = Abgleiche(order, herkunft);
    // No stored rows and no groups give an empty part, without even the notice or the messages.
    if (abgleiche.empty())
        return {};
    std::string out;
    // The stored order total against the calculation's total with surcharge, by their shown
    // figures.
    if (Geaendert(order.Soll, herkunft.MitZuschlag))
        AppendGeaendert(out, order.Soll, herkunft.MitZuschlag);
    if (!herkunft.Hinweise.empty()) {
        out += "<p>Meldungen der Berechnung:</p>\n<ul class=\"meldungen\">";
        for (const std::string& hinweis : herkunft.Hinweise) out += "<li>" + HtmlEscape(hinweis) + "</li>";
        out += "</ul>\n";
    }
    out += "<p class=\"hinweis\">" + std::string(kSaetzeErklaert) +
           " Eine Zeile mit ▸ öffnet sich per Klick auf die Sätze, aus denen ihr Soll kommt; ihre Spalte "
           "Rechenweg zeigt, wie Stück und Menge entstehen.</p>\n";
    out += "<div class=\"hk\">\n<div class=\"hk-kopf\"><span>Tätigkeit</span><span>Bezeichnung</span>"
           "<span>Kostenstelle</span><span class=\"n\">Soll</span><span class=\"n\">Ist</span>"
           "<span class=\"n\">Differenz</span><span class=\"n\">%</span></div>\n";
    for (const TAbgleich& abgleich : abgleiche) {
        // A missing side counts as 0, so an unstored group or an unmatched stored row counts as
        // changed unless its figure reads as zero.
        const bool geaendert = Geaendert(abgleich.GespeichertSoll(), abgleich.JetztSoll());
        out += "<details class=\"hk\">";
        AppendSummary(out, abgleich, geaendert);
        out += "<div class=\"hk-saetze\">\n";
        if (geaendert)
            AppendGeaendert(out, abgleich.GespeichertSoll(), abgleich.JetztSoll());
        // A stored row without a group has no records; its body says that the calculation gives no
        // target here.
        if (abgleich.Gruppe != nullptr)
            AppendGruppe(out, herkunft, *abgleich.Gruppe);
        else
            out += "<p class=\"leer\">Keine Sätze: die Berechnung ergibt hier kein Soll.</p>\n";
        out += "</div></details>\n";
    }
    out += "</div>\n";
    return out;
}

} // namespace sollist::report
