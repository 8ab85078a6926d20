/*
 * Declares the data sets that the target calculation reads from the business database and fills
 * the master data it shares through TSollStammdaten. The constructor declares every query, then
 * marks flag fields as boolean domains and declares the SOLLTAT table and its bulk loader.
 * OpenTables reads materials and activities into the shared master data, and only on the first
 * call for that master data. When asked to, it also creates or empties SOLLTAT. Between OpenTables
 * and CloseTables, ReadAuftrag supplies an order's surcharge and profit values, and SaveToDB
 * writes the records held in MSollT to SOLLTAT through the loader.
 */
#include "solltat/DmSolltat.h"

#include "db/DbErrors.h"
#include "db/TempTable.h"
#include "solltat/SollStammdaten.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace sollist::solltat {

namespace {

using enum db::TFieldType;
using db::Declare;

// Declared SQL and fields are laid out as tables: not reformatted.
// clang-format off
void DeclareMasterSets(Tdm_Solltat& dm) {
    // The material table is read whole, keyed and ordered by material number, and opened read-only
    // because only its master values are taken.
    dm.tbMaterial.TableName = "Material";
    dm.tbMaterial.KeyFields = "MANUMM";
    dm.tbMaterial.OrderFields = "MANUMM";
    dm.tbMaterial.ReadOnly = true;
    Declare(dm.tbMaterial, {},
            {{"MANUMM", ftString, 13, true}, {"MAARBEH", ftString, 3, true},
             {"MAFORTS", ftString, 13}});

    // The activities are inner-joined to their cost centre, so each row carries the activity's
    // times together with the cost centre's KOLK, KOLNK, KOPGK and KOPGKGRENZ. An activity whose
    // TAKONUMM has no KOSTENST row is not read at all.
    Declare(dm.tbTaetigkeiten,
            {"SELECT TANUMM, TANAME, TARMTAT, TAFIXZT, TAVAREH, TAVARST, TATART, TAMONT, TAKONUMM, TAEINHKZ, KOLK, KOLNK, KOPGK, KOPGKGRENZ",
             "FROM TAETIGKE join KOSTENST on (KONUMM=TAKONUMM)"},
            {{"TANUMM", ftString, 10, true}, {"TANAME", ftString, 20, true},
             {"TARMTAT", ftString, 10, true}, {"TAFIXZT", ftFloat}, {"TAVAREH", ftFloat},
             {"TAVARST", ftFloat}, {"TATART", ftString, 1, true},
             {"TAMONT", ftBoolean, 0, true}, {"TAKONUMM", ftString, 3, true},
             {"TAEINHKZ", ftString, 3, true}, {"KOLK", ftFloat},
             {"KOLNK", ftInteger, 0, true}, {"KOPGK", ftFloat}, {"KOPGKGRENZ", ftFloat}});
}

void DeclareMaterialActivityQueries(Tdm_Solltat& dm) {
    // It takes one material's activities, ordered by activity number. It is declared with an empty
    // field list, unlike qryInitMT, which gives the same columns for all of an order's materials
    // at once.
    Declare(dm.qryMatTat,
            {"Select MATTAT,MATERSCHW,TAEINHKZ",
             "from MATTATIG join TAETIGKE on (MATTAT=TANUMM)",
             "where MATMANUMM=:MANUMM",
             "order by MATTAT"},
            {});

    // The order's material numbers joined to MATTATIG: "MatMaNumm in (select .. union ..)"
    // returns the same rows in the same order, but the server walks all of MATTATIG for it and
    // runs the union once per row, a cost that grows with the master data.
    Declare(dm.qryInitMT,
            {"Select mt.MatMaNumm, mt.MATTAT, mt.MATERSCHW, ta.TAEINHKZ",
             "from (Select ApMaMaNumm as MaNumm from POS_MAT where ApMaOfNumm=:OFNUMM",
             "      union Select PTMMaNumm from POSTYMAT where PTMOfNumm=:OFNUMM) om",
             "  join MATTATIG mt on (mt.MatMaNumm = om.MaNumm)",
             "  join TAETIGKE ta on (mt.MATTAT = ta.TANUMM)",
             "Order by mt.MatMaNumm, mt.MatTat"},
            {{"MATMANUMM", ftString, 13, true}, {"MATTAT", ftString, 10, true},
             {"MATERSCHW", ftFloat}, {"TAEINHKZ", ftString, 3, true}});

    // GETKEYTAB is called as a selectable procedure with the material and its three dimensions.
    // Its results are looked up through the shared key-table cache in KeyTable.
    Declare(dm.qryMatKyTab,
            {"Select KYTABMAT,MENGE",
             "from GETKEYTAB(:MATERIAL, :LAENGE, :BREITE, :DICKE);"},
            {});
    dm.qryMatKyTab.ReadOnly = true;
}

// The character set of POS_TYP.APTYTEXT as declared (the database's default where the column
// names none). A short text is cast to it, so that it arrives exactly as the blob would: the
// server converts a declared character set, the database layer one of character set NONE.
std::string PartTypeTextCharset(db::TIBCConnection& connection) {
    // RDB$DATABASE has exactly one row and every join is a left join, so one row always comes
    // back. If the column's character set is not found, the database default is used, and failing
    // that 'NONE'.
    db::TIBCQuery query(connection, "qryTextCharset");
    query.SetSQL({"select trim(coalesce(cs.RDB$CHARACTER_SET_NAME, db.RDB$CHARACTER_SET_NAME, 'NONE'))",
                  "from RDB$DATABASE db",
                  "  left join RDB$RELATION_FIELDS rf",
                  "    on rf.RDB$RELATION_NAME = 'POS_TYP' and rf.RDB$FIELD_NAME = 'APTYTEXT'",
                  "  left join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE",
                  "  left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"});
    query.Open();
    std::string name = query.Fields(0).AsString();
    query.Close();
    // The name is spliced into qryPosTyp's statement text, so it must be non-empty and contain
    // only upper-case letters, digits and underscores. For example "UTF8" passes, while an empty
    // or lower-case name throws before any position query is declared.
    const bool plainName = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isupper(c) || std::isdigit(c) || c == '_';
    });
    if (!plainName) // it goes into the statement's text
        throw db::EDatabaseError("Unexpected character set of POS_TYP.APTYTEXT: " + name);
    return name;
}

// In qryPosTyp a text of up to 1000 characters comes only as ApTyTextKurz and a longer one only as
// ApTyText, so at most one of the two is non-null for a row.
void DeclarePositionQueries(Tdm_Solltat& dm, const std::string& textCharset) {
    // These are all inner joins: a position material whose position, TabMW row for the position's
    // APMWST, or material row is missing does not appear. The statement has no order by.
    Declare(dm.qryPosMat,
            {"Select pm.ApMaOfNumm,pm.ApMaApNumm,pm.ApMaLfNr,pm.ApMaMaNumm,pm.ApMaSollMe,pm.ApMaMgMult,",
             "      po.ApMenge,ma.MaArbEh,tmw.MWWERT",
             "from POS_MAT pm",
             "  join POSITIONEN po on (pm.ApMaOfNumm=po.ApOfNumm AND pm.ApMaApNumm=po.ApNumm)",
             "  join TabMW tmw on (po.APMWST=tmw.MWKENNZ)",
             "  join MATERIAL ma on (pm.ApMaMaNumm=ma.MaNumm)",
             "WHERE pm.ApMaOfNumm=:OFNUMM"},
            {{"APMAOFNUMM", ftString, 10, true}, {"APMAAPNUMM", ftString, 10, true},
             {"APMALFNR", ftInteger, 0, true}, {"APMAMANUMM", ftString, 13, true},
             {"APMASOLLME", ftFloat}, {"APMAMGMULT", ftBoolean, 0, true},
             {"APMENGE", ftFloat}, {"MAARBEH", ftString, 3, true}, {"MWWERT", ftFloat}});

    // The activity rows are joined like the material rows above, so a row whose activity or tax
    // key is missing from the master tables is dropped.
    Declare(dm.qryPosTat,
            {"Select pt.PTOfNumm,pt.PTApNumm,pt.PTLfd,pt.PTTaNumm,pt.PTSollMe,pt.PTMgMult,pt.PTERSCHW,pt.PTBezeich,",
             "      po.ApMenge,ta.TaEinhKz,tmw.MWWERT",
             "from POS_TAT pt",
             "  join POSITIONEN po on (pt.PTOfNumm=po.ApOfNumm AND pt.PTApNumm=po.ApNumm)",
             "  join TabMW tmw on (po.APMWST=tmw.MWKENNZ)",
             "  join TAETIGKE ta on (pt.PTTaNumm=ta.TaNumm)",
             "WHERE pt.PTOfNumm=:OFNUMM"},
            {{"PTOFNUMM", ftString, 10, true}, {"PTAPNUMM", ftString, 10, true},
             {"PTLFD", ftInteger, 0, true}, {"PTTANUMM", ftString, 10, true},
             {"PTSOLLME", ftFloat}, {"PTMGMULT", ftBoolean, 0, true}, {"PTERSCHW", ftFloat},
             {"PTBEZEICH", ftString, 20, true}, {"APMENGE", ftFloat},
             {"TAEINHKZ", ftString, 3, true}, {"MWWERT", ftFloat}});

    // A part-type text that fits APTYTEXTKURZ comes in the row; only a longer one comes as
    // APTYTEXT, a blob, whose reading costs round trips of its own through the server.
    Declare(dm.qryPosTyp,
            {"Select ty.APTYOFNUMM,ty.APTYAPNUMM,ty.APTYBGLF,ty.APTYLFD,ty.APTYEC1,ty.APTYEC2,ty.APTYEC3,ty.APTYEC4,",
             "       ty.APTYDiCalc,ty.ApTyErsch,ty.ApTyName,ty.ApTyNameB,",
             "       iif(char_length(ty.ApTyText) > 1000, ty.ApTyText, null) as ApTyText,",
             "       cast(iif(char_length(ty.ApTyText) > 1000, null, ty.ApTyText) as varchar(1000) character set " +
                 textCharset + ") as ApTyTextKurz,",
             "       po.ApMenge,tmw.MWWERT,bg.APBGERSCHW",
             "from POS_TYP ty ",
             " join POSITIONEN po on (ty.ApTyOfNumm=po.ApOfNumm AND ty.ApTyApNumm=po.ApNumm)",
             " join POS_BGR bg on (ty.ApTyOfNumm=bg.ApBgOfNumm AND ty.ApTyApNumm=bg.ApBgApNumm AND ty.ApTyBgLf=bg.APBGLFNR)",
             " join TABMW tmw on (po.APMWST=tmw.MWKENNZ)",
             "WHERE ty.APTYOFNUMM=:OFNUMM",
             "order by APTYOFNUMM,APTYAPNUMM,APTYBGLF,APTYLFD"},
            {{"APTYOFNUMM", ftString, 10, true}, {"APTYAPNUMM", ftString, 10, true},
             {"APTYBGLF", ftInteger, 0, true}, {"APTYLFD", ftInteger, 0, true},
             {"APTYEC1", ftString, 1, true}, {"APTYEC2", ftString, 1, true},
             {"APTYEC3", ftString, 1, true}, {"APTYEC4", ftString, 1, true},
             {"APTYDICALC", ftBoolean, 0, true}, {"APTYERSCH", ftFloat},
             {"APTYNAME", ftString, 30, true}, {"APTYNAMEB", ftString, 30},
             {"APTYTEXT", ftMemo}, {"APTYTEXTKURZ", ftString, 1000},
             {"APMENGE", ftFloat}, {"MWWERT", ftFloat},
             {"APBGERSCHW", ftFloat}});

    // The order is joined to TABZL by its surcharge code. An order whose code has no TABZL row
    // returns no row, just like an unknown order.
    Declare(dm.qryAuftrag,
            {"Select AOfNumm,AsKoGewinn,AsProv,AsMontZulg,ZLEinheit,ZLWert",
             "from Auftrag join TABZL on (AsMontZulg=ZLKennz)",
             "where AOfNumm=:OFNUMM"},
            {{"AOFNUMM", ftString, 10, true}, {"ASKOGEWINN", ftInteger, 0, true},
             {"ASPROV", ftFloat}, {"ASMONTZULG", ftString, 3, true},
             {"ZLEINHEIT", ftString, 3, true}, {"ZLWERT", ftFloat}});
}

// These sort by order, position, assembly and part type like qryPosTyp does, and then by their own
// running number. qryPosTyMat stops at the part type, so its rows within one part type have no
// fixed order.
void DeclarePartTypeDetailQueries(Tdm_Solltat& dm) {
    Declare(dm.qryPosTyTat,
            {"Select PTTOfNumm,PTTApNumm,PTTBgLfNr,PTTTyLfNr,PTTLfNr,PTTLage,PTTTaNumm,PTTErschw, ta.TaEinhKz",
             "from POSTYTAT pta",
             "  join POSITIONEN po on (pta.PTTOfNumm=po.ApOfNumm AND pta.PTTApNumm=po.ApNumm)",
             "  join Taetigke ta on (pta.PTTTaNumm=ta.TaNumm)",
             "where PTTOfNumm=:OFNUMM",
             "order by PTTOfNumm,PTTApNumm,PTTBgLfNr,PTTTyLfNr,PTTLfNr"},
            {{"PTTOFNUMM", ftString, 10, true}, {"PTTAPNUMM", ftString, 10, true},
             {"PTTBGLFNR", ftInteger, 0, true}, {"PTTTYLFNR", ftInteger, 0, true},
             {"PTTLFNR", ftInteger, 0, true}, {"PTTLAGE", ftString, 2, true},
             {"PTTTANUMM", ftString, 10, true}, {"PTTERSCHW", ftFloat},
             {"TAEINHKZ", ftString, 3, true}});

    Declare(dm.qryPosTyMat,
            {"Select PTMOfNumm,PTMApNumm,PTMBgLfNr,PTMTyLfNr,PTMMaNumm,PTMLage,PTMMenge,PTMLaenge,PTMBreite,PTMDicke,",
             "       ma.MaArbEh",
             "from POSTYMAT pm",
             "  join POSITIONEN po on (pm.PTMOfNumm=po.ApOfNumm AND pm.PTMApNumm=po.ApNumm)",
             "  join Material ma on (pm.PTMMaNumm=ma.MANumm)",
             "where pm.PTMOfNumm=:OFNUMM",
             "order by PTMOfNumm,PTMApNumm,PTMBgLfNr,PTMTyLfNr"},
            {{"PTMOFNUMM", ftString, 10, true}, {"PTMAPNUMM", ftString, 10, true},
             {"PTMBGLFNR", ftInteger, 0, true}, {"PTMTYLFNR", ftInteger, 0, true},
             {"PTMMANUMM", ftString, 13, true}, {"PTMLAGE", ftString, 2, true},
             {"PTMMENGE", ftInteger, 0, true}, {"PTMLAENGE", ftFloat},
             {"PTMBREITE", ftFloat}, {"PTMDICKE", ftFloat}, {"MAARBEH", ftString, 3, true}});

    // CNC rows are inner-joined to the activity named by ACNumm and to the position, so a row
    // naming an unknown activity or position is not read.
    Declare(dm.qryPosTyCNC,
            {"Select ACOfNumm,ACApNumm,ACBgLf,ACTyLfd,ACLfNr,ACNumm, ta.TaEinhKz",
             "from ATCNC ",
             "  join Taetigke ta on (ta.TaNumm=AcNumm)",
             "  join POSITIONEN po on (ACOfNumm=po.ApOfNumm AND ACApNumm=po.ApNumm)",
             "where ACOfNumm=:OFNUMM",
             "Order by ACOfNumm,ACApNumm,ACBgLf,ACTyLfd,ACLfNr"},
            {{"ACOFNUMM", ftString, 10, true}, {"ACAPNUMM", ftString, 10, true},
             {"ACBGLF", ftInteger, 0, true}, {"ACTYLFD", ftInteger, 0, true},
             {"ACLFNR", ftInteger, 0, true}, {"ACNUMM", ftString, 10, true},
             {"TAEINHKZ", ftString, 3, true}});
}

} // namespace
// clang-format on

Tdm_Solltat::Tdm_Solltat(db::TIBCConnection& connection, TSollStammdaten& stammdaten)
    : FConnection(connection), FStammdaten(stammdaten) {
    // PartTypeTextCharset runs a query while the object is being built, so the connection must
    // already be usable here. A failure propagates out of the constructor.
    DeclareMasterSets(*this);
    DeclareMaterialActivityQueries(*this);
    DeclarePositionQueries(*this, PartTypeTextCharset(FConnection));
    DeclarePartTypeDetailQueries(*this);
    // Flags of the business database are SMALLINT columns of a domain named like BOOLEAN.
    for (db::TIBCDataSet* set : std::initializer_list<db::TIBCDataSet*>{
             &tbMaterial, &tbTaetigkeiten, &qryMatTat, &qryPosMat, &qryPosTat, &qryPosTyp, &qryAuftrag,
             &qryPosTyTat, &qryPosTyMat, &qryPosTyCNC, &qryInitMT, &qryMatKyTab})
        set->BooleanDomainFields = true;
    // The loader sends SOLLTAT rows to the server in batches of 100.
    DeclareSolltat(tbSolltat);
    IBCLoader.RowsPerBatch = 100;
}

Tdm_Solltat::~Tdm_Solltat() = default;

void Tdm_Solltat::OpenTables(bool solltat) {
    // The flag lives in the shared TSollStammdaten, so several Tdm_Solltat built on the same
    // master data read the two tables only once between them.
    if (!FStammdaten.MasterSetsRead) {
        tbMaterial.Open();
        tbTaetigkeiten.Open();
        FStammdaten.Stammsaetze.Read(tbMaterial, tbTaetigkeiten);
        FStammdaten.MasterSetsRead = true; // only once both are whole
        tbTaetigkeiten.Close();
        tbMaterial.Close();
    }
    // Without SOLLTAT, only the master data are ensured and the table is left as it is.
    if (!solltat)
        return;
    // The program never drops SOLLTAT: once this module has made sure of it, it is emptied.
    if (FSolltatExists)
        tbSolltat.EmptyTable();
    else
        db::CreateTempTable(tbSolltat, "");
    FSolltatExists = true;
    FSavedRows = 0;
}

void Tdm_Solltat::CloseTables() { tbSolltat.Close(); }

const TTaetigkeitStamm* Tdm_Solltat::FindTaetigkeit(const std::string& TaNumm) const {
    return FStammdaten.Stammsaetze.FindTaetigkeit(TaNumm);
}

const TMaterialStamm* Tdm_Solltat::FindMaterial(const std::string& MaNumm) const {
    return FStammdaten.Stammsaetze.FindMaterial(MaNumm);
}

const TKeyTabErgebnis* Tdm_Solltat::KeyTable(const std::string& Material, double Laenge, double Breite,
                                             double Dicke) {
    // The lookup goes through the shared key-table cache, which is given qryMatKyTab to run for
    // the material and dimensions passed in.
    return FStammdaten.KeyTab.Find(qryMatKyTab, Material, Laenge, Breite, Dicke);
}

TMSTRecord* Tdm_Solltat::FindSMRecord(const std::string& SollPos, std::int32_t Element,
                                      const std::string& Taetigkeit) const {
    // Records are found by position, part-type element and activity, the same key under which the
    // calculation collects them.
    return MSollT.Find(SollPos, Element, Taetigkeit);
}

TAuftragWerte Tdm_Solltat::ReadAuftrag(const std::string& OfNumm) {
    // The query is closed first so that the new order number takes effect on the next Open.
    qryAuftrag.Close();
    qryAuftrag.ParamByName("OFNUMM").AsString(OfNumm);
    qryAuftrag.Open();
    TAuftragWerte w;
    // For an unknown order, or one with no TABZL row, the default-constructed TAuftragWerte is
    // returned.
    if (!qryAuftrag.IsEmpty())
        w = db::RowReader<TAuftragWerte>(qryAuftrag, {{"AOFNUMM", &TAuftragWerte::OffertNr},
                                                      {"ASMONTZULG", &TAuftragWerte::MontZul},
                                                      {"ZLEINHEIT", &TAuftragWerte::ZulEh},
                                                      {"ZLWERT", &TAuftragWerte::ZulWert},
                                                      {"ASPROV", &TAuftragWerte::Prov},
                                                      {"ASKOGEWINN", &TAuftragWerte::Gewinn}})();
    qryAuftrag.Close();
    return w;
}

void Tdm_Solltat::SaveToDB(const TAuftragWerte& auftrag) {
    IBCLoader.TableName = "SOLLTAT";
    // The handler holds a reference to auftrag, which lives only for this call. That is why it is
    // cleared right after Load, before the reference can go stale.
    IBCLoader.OnPutData = [this, &auftrag](db::TIBCLoader& loader) {
        IBCLoaderPutData(loader, MSollT, auftrag);
    };
    IBCLoader.Load();
    IBCLoader.OnPutData = nullptr;
    IBCLoader.TableName.clear();
    // Counts MSollT's records over all SaveToDB calls since the last OpenTables.
    FSavedRows += MSollT.Count();
}

} // namespace sollist::solltat
