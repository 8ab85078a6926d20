/*
 * Pairs an order's stored activity rows with the groups of a fresh calculation and fills each
 * order's explanation parts. ErklaereAuftraege runs one THerkunftRechnung over all orders,
 * ErklaereAuftrag calculates once for both writers, and those writers walk the pairs from
 * Abgleiche.
 */
#include "report/BerichtHerkunft.h"

#include "report/Format.h"
#include "report/HerkunftCsv.h"
#include "report/HerkunftHtml.h"

#include <set>
#include <utility>

namespace sollist::report {

std::vector<TAbgleich> Abgleiche(const TOrderHours& order, const sollstd::THerkunft& herkunft) {
    std::vector<TAbgleich> out;
    std::set<const sollstd::THerkunftGruppe*> matched;
    for (const TActivityHours& row : order.Activities) {
        TAbgleich abgleich{&row, nullptr};
        // A row is matched on reporting activity and cost centre; if several groups match, the
        // last one wins. The pointers point into order and herkunft and hold only while both live.
        for (const sollstd::THerkunftGruppe& gruppe : herkunft.Gruppen)
            if (gruppe.RmTat == row.RmTat && gruppe.KoNumm == row.KoNumm)
                abgleich.Gruppe = &gruppe;
        if (abgleich.Gruppe != nullptr)
            matched.insert(abgleich.Gruppe);
        out.push_back(abgleich);
    }
    for (const sollstd::THerkunftGruppe& gruppe : herkunft.Gruppen)
        if (!matched.contains(&gruppe))
            out.push_back({nullptr, &gruppe});
    return out;
}

// Comparing the shown figures ignores tiny differences: 2.501 and 2.502 both read 2.50, so they
// count as unchanged.
bool Geaendert(double gespeichert, double jetzt) { return FormatHours(gespeichert) != FormatHours(jetzt); }

TErklaerung ErklaereAuftrag(sollstd::THerkunftRechnung& rechnung, const TOrderHours& order,
                            TErklaerungTeile teile) {
    const sollstd::THerkunft herkunft = rechnung.Erklaere(order.OfNumm);
    return {teile.Html ? HerkunftHtml(order, herkunft) : std::string(),
            teile.Csv ? HerkunftCsv(order, herkunft) : std::string()};
}

void ErklaereAuftraege(TReport& report, const TRunContext& context, TErklaerungTeile teile,
                       const std::function<void(TOrderHours& order)>& explained) {
    report.Herkunft = true;
    sollstd::THerkunftRechnung rechnung(context);
    for (TOrderHours& order : report.Orders) {
        TErklaerung erklaerung = ErklaereAuftrag(rechnung, order, teile);
        order.HerkunftHtml = std::move(erklaerung.Html);
        order.HerkunftCsv = std::move(erklaerung.Csv);
        if (explained)
            explained(order);
    }
}

} // namespace sollist::report
