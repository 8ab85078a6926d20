/*
 * Turns a list of orders into target activity records keyed by (position, part-type element,
 * activity). Calculate opens one run, then for each order computes the formula model and runs
 * CalcAuftrag. CalcAuftrag feeds position materials, position activities and part types through
 * AddMaterial and AddTaetigkeit, which either create a record or add to an existing one. It then
 * shares out fixed times, shows the records to the observer and, when bSpeichern is set, saves
 * them. The map ht and the set of logged missing master rows are rebuilt for each order. The data
 * module and the formula model outlive a call, while the material cache and the error log last one
 * call.
 */
#include "solltat/Solltat.h"

#include "common/ChildRuns.h"
#include "formula/QFormelAuftrag.h"
#include "solltat/DmSolltat.h"
#include "solltat/ErrorTxt.h"
#include "solltat/MatTat.h"
#include "solltat/SollStammdaten.h"
#include "solltat/TeileTypDaten.h"

#include <fmt/format.h>

#include <optional>

namespace sollist::solltat {

namespace {

// Closes the query and opens it again for the order, with the position filter.
void OpenForOrder(db::TIBCQuery& qry, const std::string& OfNumm, const std::string& filter) {
    // Closing first lets the new filter and order parameter apply when the query opens again.
    qry.Close();
    qry.FilterSQL(filter);
    qry.ParamByName("OFNUMM").AsString(OfNumm);
    qry.Open();
}

// Only called when the activity's master row exists; otherwise the record keeps its default zeros
// and empty texts.
void TakeMasterValues(TMSTRecord& r, const TTaetigkeitStamm& ta) {
    r.TaEinhKz = ta.TaEinhKz;
    r.TatArt = ta.TatArt;
    r.KoLk = ta.KoLk;
    r.KoLNK = ta.KoLNK;
    r.KoPGK = ta.KoPGK;
    r.KoPGKGrenz = ta.KoPGKGrenz;
    r.TaVarEh = ta.TaVarEh;
    r.TaVarSt = ta.TaVarSt;
    r.TaFixZt = ta.TaFixZt;
    r.TaMont = ta.TaMont;
    r.TaRmTat = ta.TaRmTat;
}

// Materials whose working unit is one of these are resolved through the key table in AddMaterial
// before their activities are read.
bool IsKeyTableUnit(const std::string& unit) {
    return unit == "KM1" || unit == "KM2" || unit == "KM3" || unit == "KST";
}

template <class Detail>
bool BelongsTo(const Detail& row, const TTeileTypZeile& part) {
    // A detail row belongs to a part type only when the position number, the assembly and the part
    // type's running number all match.
    return row.ApNumm == part.ApNumm && row.BgLf == part.BgLf && row.TyLfd == part.Lfd;
}

TSollQuelle TaetigkeitQuelle(const TTeileTypZeile& part, const TTeileTypTaetigkeit& row) {
    return {.Art = TQuellArt::TeiletypTaetigkeit, .BgLf = part.BgLf, .Zeile = row.LfNr, .Lage = row.Lage};
}

TSollQuelle CNCQuelle(const TTeileTypZeile& part, const TTeileTypCNC& row) {
    return {.Art = TQuellArt::TeiletypCNC, .BgLf = part.BgLf, .Zeile = row.LfNr};
}

TSollQuelle MaterialQuelle(const TTeileTypZeile& part, const TTeileTypMaterial& row) {
    // Material rows have no running number, so Zeile stays 0 in their source.
    return {.Art = TQuellArt::TeiletypMaterial, .BgLf = part.BgLf, .Lage = row.Lage, .Material = row.MaNumm};
}

} // namespace

TSolltat::TSolltat(const TRunContext& context, TSollStammdaten& stammdaten)
    : FContext(context), FStammdaten(stammdaten) {}

TSolltat::~TSolltat() = default;

bool TSolltat::Calculate(const std::vector<std::string>& orders, bool wahlPos) {
    bWahlPos = wahlPos;
    // On any exception EndRun frees the per-call objects and the exception is rethrown;
    // CloseTables is skipped on that path.
    try {
        BeginRun();
        // Only the first order is preloaded; later ones load their materials on demand.
        if (!orders.empty() && !orders.front().empty())
            aMatTat->InitializeFill(orders.front());
        for (const auto& OfNumm : orders) {
            if (OfNumm.empty())
                continue;
            // The formula model must be computed before CalcAuftrag, because CalcPartTypes reads
            // the part-type values from it through GetTTyp.
            Formel->Berechne(OfNumm);
            CalcAuftrag(OfNumm);
            // The records and the formula model are emptied after each order so the next order
            // starts clean; FSaetze has already counted them.
            dm_Solltat->MSollT.Clear();
            Formel->Clear();
        }
    } catch (...) {
        EndRun();
        throw;
    }
    // FSaetze adds up over all orders: two orders with 3 and 0 records give 3, so the result is
    // true. It is true even when bSpeichern is false and nothing was written.
    const bool hasRows = FSaetze > 0;
    // Reached only when every order succeeded.
    dm_Solltat->CloseTables();
    EndRun();
    return hasRows;
}

// The data module and the formula model live from the first call to the last, reading into and
// from the master data.
void TSolltat::BeginRun() {
    // Made only on the first call and then kept, together with the formula model.
    if (!dm_Solltat)
        dm_Solltat = std::make_unique<Tdm_Solltat>(FContext.Connection, FStammdaten);
    dm_Solltat->MSollT.Clear(); // a kept module may hold the records of a failed call
    // Each call gets a fresh error log.
    ErrLog = std::make_unique<TErrorTxt>(FContext.ErrorLogDir);
    ErrLog->Open("SollTat", FContext.LogLines);
    if (!Formel)
        Formel = std::make_unique<formula::TQFormelAuftrag>(FContext, FStammdaten.TabGK);
    Formel->Clear(); // a kept model may hold the order of a failed call
    // A new material cache for each call, bound to the kept data module.
    aMatTat = std::make_unique<TMatTat>(*dm_Solltat);
    bFehler = false;
    FSaetze = 0;
    // With bSpeichern false, SOLLTAT is neither created nor emptied.
    dm_Solltat->OpenTables(bSpeichern);
}

void TSolltat::EndRun() {
    // Releases only what belongs to one call; dm_Solltat and Formel stay for later calls.
    aMatTat.reset();
    ErrLog.reset();
    ht.clear();
    FStammFehltGemeldet.clear();
}

void TSolltat::CalcAuftrag(const std::string& OfNumm) {
    auto& dm = *dm_Solltat;
    FOfNumm = OfNumm;
    // Both are per order: ht feeds DistributeFixZt, and the set makes each missing-master line
    // appear once per order.
    ht.clear();
    FStammFehltGemeldet.clear();
    // The order's values only its SOLLTAT rows carry.
    const TAuftragWerte auftrag = bSpeichern ? dm.ReadAuftrag(OfNumm) : TAuftragWerte{};
    // An empty filter keeps every position; otherwise positions with ApTyp 1 are left out.
    const std::string filter = bWahlPos ? "" : "po.ApTyp<>1";
    CalcPositionMaterials(OfNumm, filter);
    CalcPositionActivities(OfNumm, filter);
    CalcPartTypes(OfNumm, filter);
    // Must follow all three collecting steps, because ht needs the pieces of every source before
    // any share is computed.
    DistributeFixZt();
    ht.clear();
    FSaetze += dm.MSollT.Count();
    // The observer sees the finished records before they are saved; the caller clears them
    // afterwards.
    if (Beobachter != nullptr)
        Beobachter->Saetze(dm.MSollT);
    if (bSpeichern)
        dm.SaveToDB(auftrag);
}

// Position materials: the material's own unit decides which dimensions count, so that an
// activity needing no more dimensions than that unit gets the material quantity.
void TSolltat::CalcPositionMaterials(const std::string& OfNumm, const std::string& filter) {
    auto& pm = dm_Solltat->qryPosMat;
    OpenForOrder(pm, OfNumm, filter);
    auto apmaApNumm = pm.FieldByName("APMAAPNUMM"), apmaLfNr = pm.FieldByName("APMALFNR"),
         apmaMaNumm = pm.FieldByName("APMAMANUMM"), apmaSollMe = pm.FieldByName("APMASOLLME"),
         apmaMgMult = pm.FieldByName("APMAMGMULT"), pmApMenge = pm.FieldByName("APMENGE"),
         maArbEh = pm.FieldByName("MAARBEH"), pmMwWert = pm.FieldByName("MWWERT");
    for (; !pm.Eof(); pm.Next()) {
        // For example, SOLLME 2.5 with MGMULT set and APMENGE 4 gives menge 10.
        double menge = apmaSollMe.AsFloat();
        if (apmaMgMult.AsBoolean())
            menge *= pmApMenge.AsFloat();
        const std::string unit = maArbEh.AsString();
        const bool m1 = unit == "M1", m2 = unit == "M2", m3 = unit == "M3";
        // M1 gives 1000×0×0 mm, M2 gives 1000×1000×0 and M3 gives 1000×1000×1000; any other unit
        // leaves all three at zero.
        const double laenge = m1 || m2 || m3 ? 1000.0 : 0;
        const double breite = m2 || m3 ? 1000.0 : 0;
        const double dicke = m3 ? 1000.0 : 0;
        const auto lfNr = static_cast<std::int32_t>(apmaLfNr.AsInteger());
        const TSollHerkunft origin{.OfNumm = OfNumm,
                                   .SollPos = apmaApNumm.AsString(),
                                   .PosMenge = pmApMenge.AsFloat(),
                                   .Mwst = pmMwWert.AsFloat(),
                                   .PosM1Lfd = lfNr,
                                   .Quelle = {.Art = TQuellArt::Positionsmaterial,
                                              .Zeile = lfNr,
                                              .Material = apmaMaNumm.AsString()}};
        // JeEinheit keeps the raw SOLLME; PosMenge is set only when the position quantity
        // multiplied it.
        const TSollRechenweg weg{.JeEinheit = apmaSollMe.AsFloat(),
                                 .PosMenge = apmaMgMult.AsBoolean() ? std::optional(pmApMenge.AsFloat())
                                                                    : std::nullopt};
        // Position materials carry no difficulty of their own, so their difficulty is 1.
        AddMaterial(origin, weg, origin.Quelle.Material, laenge, breite, dicke, menge, 1.0);
    }
    pm.Close();
}

void TSolltat::CalcPositionActivities(const std::string& OfNumm, const std::string& filter) {
    auto& pt = dm_Solltat->qryPosTat;
    OpenForOrder(pt, OfNumm, filter);
    auto ptApNumm = pt.FieldByName("PTAPNUMM"), ptLfd = pt.FieldByName("PTLFD"),
         ptTaNumm = pt.FieldByName("PTTANUMM"), ptSollMe = pt.FieldByName("PTSOLLME"),
         ptMgMult = pt.FieldByName("PTMGMULT"), ptErschw = pt.FieldByName("PTERSCHW"),
         ptBezeich = pt.FieldByName("PTBEZEICH"), ptApMenge = pt.FieldByName("APMENGE"),
         taEinhKz = pt.FieldByName("TAEINHKZ"), ptMwWert = pt.FieldByName("MWWERT");
    for (; !pt.Eof(); pt.Next()) {
        double menge = ptSollMe.AsFloat();
        if (ptMgMult.AsBoolean())
            menge *= ptApMenge.AsFloat();
        const std::string unit = taEinhKz.AsString();
        // Only these units get a unit quantity; other units report 0 there while Stueck still gets
        // the quantity.
        const bool counted = unit == "M1" || unit == "M2" || unit == "M3" || unit == "STK";
        const double ehMenge = counted ? menge : 0;
        const double erschw = ptErschw.AsFloat();
        const auto lfd = static_cast<std::int32_t>(ptLfd.AsInteger());
        const TSollHerkunft origin{.OfNumm = OfNumm,
                                   .SollPos = ptApNumm.AsString(),
                                   .PosMenge = ptApMenge.AsFloat(),
                                   .Mwst = ptMwWert.AsFloat(),
                                   .Quelle = {.Art = TQuellArt::Positionstaetigkeit, .Zeile = lfd}};
        const TSollRechenweg weg{.JeEinheit = ptSollMe.AsFloat(),
                                 .PosMenge =
                                     ptMgMult.AsBoolean() ? std::optional(ptApMenge.AsFloat()) : std::nullopt,
                                 .Erschwernis = erschw};
        // Both quantities are scaled by the row's difficulty. For menge 10 and erschw 1.2, an STK
        // activity gets EhMenge 12 and Stueck 12, and an activity in any uncounted unit gets
        // EhMenge 0 and Stueck 12. Passing lfd and the row text makes a new record take that text
        // as its name.
        AddTaetigkeit(origin, weg, ptTaNumm.AsString(), ehMenge * erschw, menge * erschw, lfd,
                      ptBezeich.AsString());
    }
    pt.Close();
}

// Each part type takes the runs of its own rows from the detail lists, which are sorted like
// the part types.
void TSolltat::CalcPartTypes(const std::string& OfNumm, const std::string& filter) {
    auto& dm = *dm_Solltat;
    db::TIBCQuery* partTypeSets[] = {&dm.qryPosTyp, &dm.qryPosTyMat, &dm.qryPosTyTat, &dm.qryPosTyCNC};
    // All four part-type sets are read completely into daten and closed again before any part type
    // is calculated.
    for (auto* qry : partTypeSets) OpenForOrder(*qry, OfNumm, filter);
    const TTeileTypDaten daten = ReadTeileTypDaten(dm);
    for (auto* qry : partTypeSets) qry->Close();

    TChildRuns materialRuns(daten.Materialien);
    TChildRuns activityRuns(daten.Taetigkeiten);
    TChildRuns cncRuns(daten.CNC);
    for (const TTeileTypZeile& part : daten.TeileTypen) {
        // The part type's values come from the formula model that Berechne filled for this order.
        const formula::TF_TTyp& t = Formel->GetTTyp(part.ApNumm, part.BgLf, part.Lfd);
        auto ofPart = [&part](const auto& row) { return BelongsTo(row, part); };
        // Next is called once for each part type, in part-type order, for each of the three detail
        // lists.
        const auto materials = materialRuns.Next(ofPart);
        const auto activities = activityRuns.Next(ofPart);
        const auto cncRows = cncRuns.Next(ofPart);
        const TTeileTypMeldungen reports = CalcTeileTyp(part, t, materials, activities, cncRows);
        // A missing thickness material skips the whole part type, so none of its activities or
        // materials are reported.
        if (reports.DickeFehlt) {
            LogFehler(fmt::format("Offert: {} Element: {} Material für Dickenberechnung fehlt", part.OfNumm,
                                  part.Lfd));
            continue;
        }
        TSollHerkunft origin{.OfNumm = part.OfNumm,
                             .SollPos = part.ApNumm,
                             .PosMenge = part.ApMenge,
                             .Element = part.Lfd,
                             .Mwst = part.MwWert,
                             .bPosTyp = true,
                             .ApTyMe = t.Menge,
                             .ApTyName = part.ApTyName,
                             .ApTyText = part.ApTyText};
        for (const auto& tat : reports.Taetigkeiten) {
            // tat.Zeile indexes the CNC rows or the activity rows of this part type, depending on
            // tat.CNC.
            origin.Quelle =
                tat.CNC ? CNCQuelle(part, cncRows[tat.Zeile]) : TaetigkeitQuelle(part, activities[tat.Zeile]);
            const TSollRechenweg weg{.JeEinheit = t.Menge,
                                     .PosMenge = part.ApMenge,
                                     .Erschwernis = tat.Erschwernis,
                                     .CNCWert = tat.CNCWert,
                                     .Masse = !tat.CNC,
                                     .Laenge = tat.Laenge,
                                     .Breite = tat.Breite,
                                     .Dicke = tat.Dicke,
                                     .Kante = tat.Kante};
            AddTaetigkeit(origin, weg, tat.TaNumm, tat.EhMenge, tat.Stueck);
        }
        for (const auto& mat : reports.Materialien) {
            origin.Quelle = MaterialQuelle(part, materials[mat.Zeile]);
            // The row's quantity times the part type's quantity per assembly.
            const TSollRechenweg weg{.JeEinheit = static_cast<double>(materials[mat.Zeile].Menge) * t.Menge,
                                     .PosMenge = part.ApMenge,
                                     .Erschwernis = reports.Erschw,
                                     .Masse = true,
                                     .Laenge = mat.Laenge,
                                     .Breite = mat.Breite,
                                     .Dicke = mat.Dicke};
            // reports.Erschw multiplies every activity of the material and of its continuations.
            AddMaterial(origin, weg, mat.MaNumm, mat.Laenge, mat.Breite, mat.Dicke, mat.Menge,
                        reports.Erschw);
        }
    }
}

// The fixed time of an activity counts once per order: it is shared among the activity's
// records in proportion to their pieces.
void TSolltat::DistributeFixZt() {
    for (const auto& r : dm_Solltat->MSollT) {
        // Records whose master fixed time is zero keep zero.
        if (r->TaFixZt == 0)
            continue;
        const auto it = ht.find(r->Taetigkeit);
        if (it == ht.end())
            continue;
        // ht sums the pieces of an activity over all records of the order. For a fixed time of 30
        // and two records with 2 and 6 pieces, the total is 8 and the shares are 7.5 and 22.5. A
        // total of zero gives 0.
        r->TaFixZt = it->second == 0 ? 0 : r->Stueck / it->second * r->TaFixZt;
    }
}

// A key-table material is first resolved through GETKEYTAB to a concrete material and a
// quantity factor that stays in force for the rest of the chain.
void TSolltat::AddMaterial(const TSollHerkunft& origin, TSollRechenweg weg, std::string Material,
                           double Laenge, double Breite, double Dicke, double Menge, double Erschw) {
    // Rejects zero and negative quantities as well.
    if (!(Menge > 0))
        return; // also ends for a quantity that is not a number
    auto& dm = *dm_Solltat;
    std::unordered_set<std::string> handled;
    // Follows the chain of continuations. handled stops cycles: for A→B→A, A and B are reported
    // once each and the loop then ends.
    while (!Material.empty() && !handled.contains(Material)) {
        // handled stores the name the pass started with, because a key-table lookup may replace
        // Material.
        const std::string passMaterial = Material;
        const TMaterialStamm* stamm = dm.FindMaterial(Material);
        // Without a master row the material's activities are still loaded, but no key table is
        // used and the chain ends after this pass.
        if (stamm == nullptr)
            LogStammFehlt(
                fmt::format("Offert: {} Material: {} nicht im Materialstamm", origin.OfNumm, Material));
        if (stamm != nullptr && IsKeyTableUnit(stamm->MaArbEh)) {
            const TKeyTabErgebnis* found = dm.KeyTable(Material, Laenge, Breite, Dicke);
            // A missing key-table row drops this material and all of its continuations.
            if (found == nullptr) {
                LogFehler(fmt::format("Offert: {} Material: {} Keytabelle nicht gefunden", origin.OfNumm,
                                      Material));
                return;
            }
            Material = found->KyTabMat;
            // For example, Menge 10 with a key-table factor of 0.5 leaves 5 for this and every
            // later material of the chain.
            Menge *= found->Menge;
            weg.Schluessel *= found->Menge;
        }
        aMatTat->LoadMat(Material);
        for (const TMT_Tat& tat : aMatTat->Material().Tats) {
            // The activity row's difficulty times the caller's difficulty.
            const double factor = tat.Erschw * Erschw;
            const double ehMenge = CalcEhMenge(tat.Einhkz, Laenge, Breite, Dicke, Menge);
            weg.Materialfaktor = tat.Erschw;
            // PosT1Lfd 0 makes a new record take its name from the master row; the material is
            // passed on for the observer.
            AddTaetigkeit(origin, weg, tat.TaNumm, ehMenge * factor, Menge * factor, 0, {}, Material);
        }
        handled.insert(passMaterial);
        // The continuation comes from the master row of the name before key-table resolution, not
        // from the resolved material.
        Material = stamm != nullptr ? stamm->MaForts : std::string();
    }
}

// The report that creates the record fixes its descriptive values.
void TSolltat::AddTaetigkeit(const TSollHerkunft& origin, const TSollRechenweg& weg,
                             const std::string& Taetigkeit, double EhMenge, double Stueck,
                             std::int32_t PosT1Lfd, const std::string& TaName,
                             const std::string& TatMaterial) {
    auto& dm = *dm_Solltat;
    // Records are shared by position, element and activity across all sources, so only the first
    // reporter sets the fields below.
    TMSTRecord* rec = dm.FindSMRecord(origin.SollPos, origin.Element, Taetigkeit);
    if (rec == nullptr) {
        auto r = std::make_unique<TMSTRecord>();
        r->SollPos = origin.SollPos;
        r->Mwst = origin.Mwst;
        r->Element = origin.Element;
        r->Taetigkeit = Taetigkeit;
        r->PosT1Lfd = PosT1Lfd;
        r->PosM1Lfd = origin.PosM1Lfd;
        r->PosMenge = origin.PosMenge;
        // True when a position activity row or a position material row created the record.
        r->PosTM1 = PosT1Lfd > 0 || origin.PosM1Lfd > 0;
        // A missing master row leaves empty texts and zeros, never another row's values.
        const TTaetigkeitStamm* ta = dm.FindTaetigkeit(Taetigkeit);
        if (ta != nullptr)
            TakeMasterValues(*r, *ta);
        else
            LogStammFehlt(
                fmt::format("Offert: {} Tätigkeit: {} nicht im Tätigkeitsstamm", FOfNumm, Taetigkeit));
        // A position activity row supplies its own text; any other source uses the master name.
        if (PosT1Lfd != 0)
            r->TaName = TaName;
        else if (ta != nullptr)
            r->TaName = ta->TaName;
        if (origin.bPosTyp) {
            r->ApTyName = origin.ApTyName;
            r->ApTyText = origin.ApTyText;
            r->ApTyMe = origin.ApTyMe;
        }
        if (ta != nullptr) {
            // Looks up the master row's feedback activity for its name and TaKoNumm; if that row
            // is missing, a message is logged and both fields stay empty.
            if (const TTaetigkeitStamm* rm = dm.FindTaetigkeit(r->TaRmTat)) {
                r->TaRmName = rm->TaName;
                r->TaKoNumm = rm->TaKoNumm;
            } else {
                LogStammFehlt(
                    fmt::format("Offert: {} Tätigkeit: {} Rückmeldetätigkeit: {} nicht im Tätigkeitsstamm",
                                FOfNumm, Taetigkeit, r->TaRmTat));
            }
        }
        rec = &dm.MSollT.Add(std::move(r));
    }
    // Quantities are added to new and existing records alike, and ht collects the pieces for
    // DistributeFixZt.
    rec->EhMenge += EhMenge;
    rec->Stueck += Stueck;
    ht[Taetigkeit] += Stueck;
    // Called after the addition, so the record already includes this contribution.
    if (Beobachter != nullptr)
        Beobachter->Beitrag(*rec, origin, TatMaterial, weg, EhMenge, Stueck);
}

void TSolltat::LogFehler(const std::string& text) {
    // bFehler is set even when the observer takes the text instead of the log.
    bFehler = true;
    if (Beobachter != nullptr)
        Beobachter->Datenproblem(text);
    else
        ErrLog->Write(text);
}

void TSolltat::LogStammFehlt(const std::string& text) {
    // insert reports true only the first time a text is seen; the set is cleared per order, so
    // each line appears at most once per order.
    if (FStammFehltGemeldet.insert(text).second)
        LogFehler(text);
}

} // namespace sollist::solltat
