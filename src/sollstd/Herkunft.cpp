#include "sollstd/Herkunft.h"

#include "common/Errors.h"
#include "common/Text.h"
#include "db/Catalogue.h"
#include "db/Connection.h"
#include "solltat/MSTRecord.h"
#include "solltat/SollStammdaten.h"
#include "solltat/Solltat.h"
#include "solltat/SolltatSummen.h"

#include <algorithm>

namespace sollist::sollstd {

using db::TFieldType;

namespace {

const std::string kNone;

template <class Map, class Key>
const std::string& Lookup(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? kNone : it->second;
}

// AOFNUMM holds 10 characters of valid UTF-8.
bool FitsOrderColumn(const std::string& OfNumm) {
    constexpr std::size_t kOfNummCharacters = 10;
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < OfNumm.size(); ++characters)
        if (text::NextCodePoint(OfNumm, pos) == text::kInvalidCodePoint)
            return false;
    return characters <= kOfNummCharacters;
}

} // namespace

const std::string& THerkunft::PositionText(const std::string& SollPos) const {
    return Lookup(Positionen, SollPos);
}

const std::string& THerkunft::BaugruppeName(const std::string& SollPos, std::int32_t BgLf) const {
    return Lookup(Baugruppen, std::make_pair(SollPos, BgLf));
}

const THerkunftTeiletyp* THerkunft::Teiletyp(const std::string& SollPos, std::int32_t BgLf,
                                             std::int32_t Lfd) const {
    const auto it = Teiletypen.find({SollPos, BgLf, Lfd});
    return it == Teiletypen.end() ? nullptr : &it->second;
}

const std::string& THerkunft::MaterialName(const std::string& MaNumm) const {
    return Lookup(Materialien, MaNumm);
}

// What the calculation reports while it builds one order's records: per record its sources
// and where it stands, the part types met, and the problems found.
class THerkunftRechnung::TSammler : public solltat::TSollBeobachter {
public:
    // Where a record is shown: its position in the order the calculation met the positions,
    // its part-type element, its creation.
    using Rang = std::tuple<std::size_t, std::int32_t, std::size_t>;

    // A finished record with its group and its minutes.
    struct TFertig {
        std::string RmTat, RmName, KoNumm;
        double Minuten = 0;
        THerkunftSatz Satz;
    };

    std::map<std::tuple<std::string, std::int32_t, std::int32_t>, THerkunftTeiletyp> Teiletypen;
    std::vector<std::string> Hinweise;
    solltat::TSolltatGenauigkeit Genauigkeit; // of SOLLTAT, whose figures the run sums
    std::string OfNumm;                       // the order being calculated
    std::vector<TFertig> Fertig;              // the order's records, in the calculation's order

    void Clear() {
        Fertig.clear();
        FSaetze.clear();
        FPositionen.clear();
        Teiletypen.clear();
        Hinweise.clear();
    }

    void Beitrag(const solltat::TMSTRecord& record, const solltat::TSollHerkunft& origin,
                 const std::string& TatMaterial, const solltat::TSollRechenweg& weg, double EhMenge,
                 double Stueck) override {
        const auto [at, created] =
            FSaetze.try_emplace(Key{record.SollPos, record.Element, record.Taetigkeit});
        if (created) {
            FPositionen.try_emplace(record.SollPos, FPositionen.size());
            at->second.Stelle = {FPositionen.at(record.SollPos), record.Element, FSaetze.size()};
        }
        const std::string& tatMaterial = TatMaterial == origin.Quelle.Material ? kNone : TatMaterial;
        at->second.Beitraege.push_back({origin.Quelle, tatMaterial, EhMenge, Stueck, weg});
        if (origin.bPosTyp)
            Teiletypen.try_emplace({origin.SollPos, origin.Quelle.BgLf, origin.Element},
                                   THerkunftTeiletyp{origin.ApTyName, origin.ApTyText});
    }

    void Datenproblem(const std::string& text) override { Hinweise.push_back(text); }

    // Copies each record as its SOLLTAT row would hold it, with its group.
    void Saetze(const solltat::TMSTRecordList& records) override {
        for (const auto& r : records) {
            solltat::TSatzZahlen zahlen;
            try {
                zahlen = solltat::SatzZahlen(*r, Genauigkeit);
            } catch (const EOverflow& error) {
                throw EOverflow("Offert " + OfNumm + ": " + error.what());
            }
            const double minuten = zahlen.Minuten();
            Fertig.push_back({r->TaRmTat, r->TaRmName, r->TaKoNumm, minuten,
                              THerkunftSatz{r->SollPos,
                                            r->Element,
                                            r->Taetigkeit,
                                            r->TaName,
                                            r->TaEinhKz,
                                            zahlen.EhMenge,
                                            zahlen.Stueck,
                                            zahlen.TaVarEh,
                                            zahlen.TaVarSt,
                                            zahlen.TaFixZt,
                                            minuten / 60,
                                            {}}});
        }
    }

    // Gives the record its sources (once) and returns where it stands.
    Rang Uebergib(THerkunftSatz& satz) {
        const auto it = FSaetze.find({satz.SollPos, satz.Element, satz.Taetigkeit});
        if (it == FSaetze.end())
            return {FPositionen.size(), satz.Element, FSaetze.size()};
        satz.Beitraege = std::move(it->second.Beitraege);
        return it->second.Stelle;
    }

private:
    using Key = std::tuple<std::string, std::int32_t, std::string>; // SollPos, Element, Taetigkeit
    struct TSatzQuellen {
        Rang Stelle{};
        std::vector<THerkunftBeitrag> Beitraege;
    };
    std::map<Key, TSatzQuellen> FSaetze;
    std::map<std::string, std::size_t> FPositionen; // -> the order in which they were met
};

// Declared SQL and fields are laid out as tables: not reformatted.
// clang-format off
THerkunftRechnung::THerkunftRechnung(const TRunContext& context)
    : FConnection(context.Connection), FSammler(std::make_unique<TSammler>()),
      FContext{context.WithSinks([this](const std::string& line) { FSammler->Hinweise.push_back(line); })},
      FStammdaten(std::make_unique<solltat::TSollStammdaten>()),
      FSolltat(std::make_unique<solltat::TSolltat>(FContext, *FStammdaten)), FSollStunden(context.Connection) {
    FSolltat->Beobachter = FSammler.get();
    FSolltat->bSpeichern = false;
    FSammler->Genauigkeit = solltat::ReadSolltatGenauigkeit(FConnection);

    // The texts beside the keys are the business system's own columns, which it does not promise:
    // each is read only where the catalogue has it, else the keys stand alone.
    db::TCatalogue& catalogue = FConnection.Catalogue();
    FBezeichnung = catalogue.HasColumn("AUFTRAG", "ABEZEICH");
    FPositionsTexte = catalogue.HasColumn("POSITIONEN", "APBEZEICH");
    FBaugruppenNamen = catalogue.HasColumn("POS_BGR", "APBGNAME");
    FMaterialNamenDa = catalogue.HasColumn("MATERIAL", "MANAME");

    if (FBezeichnung)
        db::Declare(qryAuftrag,
                    {"Select AOFNUMM,ABEZEICH from AUFTRAG where AOFNUMM=:OFNUMM"},
                    {{"AOFNUMM", TFieldType::ftString, 10}, {"ABEZEICH", TFieldType::ftString, 60}});
    else
        db::Declare(qryAuftrag,
                    {"Select AOFNUMM from AUFTRAG where AOFNUMM=:OFNUMM"},
                    {{"AOFNUMM", TFieldType::ftString, 10}});
    // Opened only where their text columns are there.
    db::Declare(qryPositionen,
                {"Select APNUMM,APBEZEICH from POSITIONEN where APOFNUMM=:OFNUMM"},
                {{"APNUMM", TFieldType::ftString, 10}, {"APBEZEICH", TFieldType::ftString, 60}});
    db::Declare(qryBaugruppen,
                {"Select APBGAPNUMM,APBGLFNR,APBGNAME from POS_BGR where APBGOFNUMM=:OFNUMM"},
                {{"APBGAPNUMM", TFieldType::ftString, 10}, {"APBGLFNR", TFieldType::ftInteger},
                 {"APBGNAME", TFieldType::ftString, 30}});
    db::Declare(qryMaterialNamen,
                {"Select MANUMM,MANAME from MATERIAL"},
                {{"MANUMM", TFieldType::ftString, 13}, {"MANAME", TFieldType::ftString, 40}});
}
// clang-format on

THerkunftRechnung::~THerkunftRechnung() = default;

THerkunft THerkunftRechnung::Erklaere(const std::string& OfNumm) {
    if (FContext.StopRequested())
        throw ERunStopped("Erklärung vor Offert " + OfNumm + " angehalten");
    THerkunft herkunft;
    herkunft.OfNumm = OfNumm;
    herkunft.VertZuschl = FSollStunden.VertZuschl;
    // A number the order column cannot hold is no order, as the run finds it; asked for, the
    // server would refuse it.
    if (!FitsOrderColumn(OfNumm))
        return herkunft;
    qryAuftrag.Close();
    qryAuftrag.ParamByName("OFNUMM").AsString(OfNumm);
    qryAuftrag.Open();
    herkunft.Bekannt = !qryAuftrag.IsEmpty();
    if (herkunft.Bekannt)
        herkunft.Bezeichnung = FBezeichnung ? qryAuftrag.FieldByName("ABEZEICH").AsString() : "";
    qryAuftrag.Close();
    if (!herkunft.Bekannt)
        return herkunft;

    FSammler->Clear();
    FSammler->OfNumm = OfNumm;
    FSolltat->Calculate({OfNumm}, false);
    ReadSaetze(herkunft);
    ReadNames(herkunft);
    herkunft.Teiletypen = std::move(FSammler->Teiletypen);
    herkunft.Hinweise = std::move(FSammler->Hinweise);
    FSammler->Clear();
    return herkunft;
}

// The groups are summed as the run sums SOLLTAT (SollStunden.h), from the records the
// calculation handed over with their figures as SOLLTAT holds them; each record joins its group
// with the sources the calculation reported for it.
void THerkunftRechnung::ReadSaetze(THerkunft& herkunft) {
    struct TGruppe {
        std::string RmName;
        double Minuten = 0;
        std::vector<std::pair<TSammler::Rang, THerkunftSatz>> Saetze;
    };
    std::map<std::pair<std::string, std::string>, TGruppe> gruppen; // (RmTat, KoNumm): the order shown
    for (TSammler::TFertig& fertig : FSammler->Fertig) {
        TGruppe& gruppe = gruppen[{fertig.RmTat, fertig.KoNumm}];
        gruppe.RmName = fertig.RmName;
        gruppe.Minuten += fertig.Minuten;
        const TSammler::Rang rang = FSammler->Uebergib(fertig.Satz);
        gruppe.Saetze.emplace_back(rang, std::move(fertig.Satz));
    }
    std::vector<TSollGruppe> summen;
    for (auto& [key, gruppe] : gruppen) {
        const double stunden = gruppe.Minuten / 60;
        summen.push_back({key.first, key.second, stunden});
        THerkunftGruppe& shown = herkunft.Gruppen.emplace_back(THerkunftGruppe{
            key.first, std::move(gruppe.RmName), key.second, stunden, FSollStunden.MitZuschlag(stunden), {}});
        std::sort(gruppe.Saetze.begin(), gruppe.Saetze.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [rang, satz] : gruppe.Saetze) shown.Saetze.push_back(std::move(satz));
    }
    herkunft.Stunden = TSollStunden::Summe(summen);
    herkunft.MitZuschlag = FSollStunden.MitZuschlag(herkunft.Stunden);
}

void THerkunftRechnung::ReadNames(THerkunft& herkunft) {
    struct TText {
        std::string Key, Text;
    };
    struct TBaugruppe {
        std::string SollPos;
        std::int32_t BgLf = 0;
        std::string Name;
    };
    if (FPositionsTexte) {
        qryPositionen.Close();
        qryPositionen.ParamByName("OFNUMM").AsString(herkunft.OfNumm);
        qryPositionen.Open();
        for (TText& row :
             db::ReadRows<TText>(qryPositionen, {{"APNUMM", &TText::Key}, {"APBEZEICH", &TText::Text}}))
            herkunft.Positionen.emplace(std::move(row.Key), std::move(row.Text));
        qryPositionen.Close();
    }
    if (FBaugruppenNamen) {
        qryBaugruppen.Close();
        qryBaugruppen.ParamByName("OFNUMM").AsString(herkunft.OfNumm);
        qryBaugruppen.Open();
        for (TBaugruppe& row : db::ReadRows<TBaugruppe>(qryBaugruppen, {{"APBGAPNUMM", &TBaugruppe::SollPos},
                                                                        {"APBGLFNR", &TBaugruppe::BgLf},
                                                                        {"APBGNAME", &TBaugruppe::Name}}))
            herkunft.Baugruppen.emplace(std::make_pair(std::move(row.SollPos), row.BgLf),
                                        std::move(row.Name));
        qryBaugruppen.Close();
    }

    if (FMaterialNamenDa && !FMaterialNamenGelesen) {
        qryMaterialNamen.Open();
        for (TText& row :
             db::ReadRows<TText>(qryMaterialNamen, {{"MANUMM", &TText::Key}, {"MANAME", &TText::Text}}))
            FMaterialNamen.emplace(std::move(row.Key), std::move(row.Text));
        qryMaterialNamen.Close();
        FMaterialNamenGelesen = true;
    }
    for (const THerkunftGruppe& gruppe : herkunft.Gruppen)
        for (const THerkunftSatz& satz : gruppe.Saetze)
            for (const THerkunftBeitrag& beitrag : satz.Beitraege)
                for (const std::string* material : {&beitrag.Quelle.Material, &beitrag.TatMaterial})
                    if (!material->empty())
                        herkunft.Materialien.emplace(*material, Lookup(FMaterialNamen, *material));
}

} // namespace sollist::sollstd
