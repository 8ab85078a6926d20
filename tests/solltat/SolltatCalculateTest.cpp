// Whole calculations against a real database: position materials and activities, the
// position filter, the fixed-time split, several orders, the error flag, and the target
// hours the order hours run sums from SOLLTAT.
#include "solltat/Solltat.h"

#include "SolltatTestData.h"
#include "db/Catalogue.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "solltat/SollStammdaten.h"
#include "solltat/SolltatSummen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace sollist::solltat {
namespace {

using namespace sollist::test;

// Fixture for whole calculations: the base fixture supplies the database `db`, the calculator
// `calc` and `Load`, which the tests use; each test fills the database and then reads SOLLTAT
// back.
class SolltatCalculate : public SolltatFixture {
protected:
    // Embedded by default. `SolltatCalculateServer` passes `DbMode::Server` so the same checks run
    // through the server.
    explicit SolltatCalculate(DbMode mode = DbMode::Embedded) : SolltatFixture(mode) {}

    // Looks up a record in the rows read back from SOLLTAT, keyed "position/element/activity" as
    // in "PM2/0/TM1". `ASSERT_NE` returns from this helper only, so a missing key fails the test
    // without dereferencing `end()`.
    static void ExpectRow(const std::map<std::string, SolltatRow>& rows, const std::string& key, double eh,
                          double st) {
        const auto it = rows.find(key);
        ASSERT_NE(it, rows.end()) << key;
        EXPECT_NEAR(it->second.EhMenge, eh, 1e-6) << key;
        EXPECT_NEAR(it->second.Stueck, st, 1e-6) << key;
    }
};

TEST_F(SolltatCalculate, EmptyListsCalculateNothing) {
    Load(Activity({.nr = "T1"}) + Order({.nr = "A1"}) + Position({.order = "A1", .pos = "P1"}) +
         PosTat({.order = "A1", .pos = "P1", .tat = "T1"}));
    // Both an empty list and a list of empty order numbers count as nothing to calculate:
    // `Calculate` returns false and SOLLTAT stays without rows.
    for (const auto& orders : {std::vector<std::string>{}, std::vector<std::string>{"", ""}}) {
        EXPECT_FALSE(calc.Calculate(orders, true));
        EXPECT_TRUE(SolltatRows(db).empty());
    }
    // Empty entries are skipped but do not stop a real order in the same list. A1's single
    // position activity gives one row, and the call returns true.
    EXPECT_TRUE(calc.Calculate({"", "A1"}, true));
    EXPECT_EQ(SolltatRows(db).size(), 1u);
}

// Each material unit against each activity unit, quantity 4: a measured activity gets the
// quantity when the material's unit has at least its dimensions.
TEST_F(SolltatCalculate, PositionMaterialQuantityByMaterialAndActivityUnit) {
    // Position quantity is 2 throughout, yet every expected piece count is 4, the material's
    // `sollMe`. Without the multiply flag the position quantity is left out.
    std::string data = Order({.nr = "A1"});
    // The activity units are in the same order as the `expected` columns. For example, material
    // unit M2 gives 4 to the M1 and M2 activities, 0 to M3, and 4 to STK.
    const char* tatUnits[] = {"M1", "M2", "M3", "STK"};
    for (const char* u : tatUnits) data += Activity({.nr = std::string("T") + u, .unit = u});
    const struct {
        std::string matUnit;
        double expected[4];
    } cases[] = {{"M1", {4, 0, 0, 4}}, {"M2", {4, 4, 0, 4}}, {"M3", {4, 4, 4, 4}}, {"STK", {0, 0, 0, 4}}};
    // Runs across all four positions, so each material line gets the next number: M1 gets 1, M2
    // gets 2, and so on. The `PosM1Lfd` check relies on this.
    int lfnr = 0;
    for (const auto& c : cases) {
        data += Material("M" + c.matUnit, c.matUnit);
        for (const char* u : tatUnits) data += MatActivity("M" + c.matUnit, std::string("T") + u);
        data +=
            Position({.order = "A1", .pos = "P" + c.matUnit, .menge = 2}) +
            PosMat(
                {.order = "A1", .pos = "P" + c.matUnit, .lfnr = ++lfnr, .mat = "M" + c.matUnit, .sollMe = 4});
    }
    // Position quantity multiplies only with the flag; no or zero quantity adds nothing.
    data += Position({.order = "A1", .pos = "PX", .menge = 3}) +
            PosMat({.order = "A1", .pos = "PX", .lfnr = 1, .mat = "MSTK", .sollMe = 2, .mgMult = true}) +
            PosMat({.order = "A1", .pos = "PX", .lfnr = 2, .mat = "MSTK", .sollMe = 0}) +
            PosMat({.order = "A1", .pos = "PX", .lfnr = 3, .mat = "MSTK", .sollMe = std::nullopt});
    // Gives 16 records from the four material positions plus 4 from PX.
    Load(data);

    ASSERT_TRUE(calc.Calculate({"A1"}, false));
    const auto rows = SolltatRows(db);
    // 4 material units × 4 activity units = 16, plus PX's four activities of MSTK = 20. PX's zero-
    // and null-quantity lines fall onto the same keys and add no records.
    EXPECT_EQ(rows.size(), 20u);
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i)
            ExpectRow(rows, fmt::format("P{}/0/T{}", c.matUnit, tatUnits[i]), c.expected[i], 4);
    // With the flag, PX gives 2 × position quantity 3 = 6 pieces. The STK activity measures those
    // pieces; the M1 activity gets no measured quantity from a piece material.
    ExpectRow(rows, "PX/0/TSTK", 6, 6);
    ExpectRow(rows, "PX/0/TM1", 0, 6);
    EXPECT_EQ(rows.at("PM2/0/TM1").PosM1Lfd, 2);
    EXPECT_EQ(rows.at("PX/0/TSTK").PosM1Lfd, 1);
}

// TST: 2 × difficulty 1.5 = 3 in both figures, since its unit counts pieces. TXX: unit XX measures
// nothing, so 0 units and 3 pieces. TM2: flag set, so 2 × position quantity 5 = 10, with no
// difficulty given. TE: null difficulty gives 0 pieces.
TEST_F(SolltatCalculate, PositionActivityQuantityByUnitAndDifficulty) {
    Load(Activity({.nr = "TST", .unit = "STK"}) + Activity({.nr = "TXX", .unit = "XX"}) +
         Activity({.nr = "TM2", .unit = "M2"}) + Activity({.nr = "TE", .unit = "STK"}) + Order({.nr = "A1"}) +
         Position({.order = "A1", .pos = "P1", .menge = 5}) +
         PosTat({.order = "A1", .pos = "P1", .lfd = 1, .tat = "TST", .sollMe = 2, .erschw = 1.5}) +
         PosTat({.order = "A1", .pos = "P1", .lfd = 2, .tat = "TXX", .sollMe = 2, .erschw = 1.5}) +
         PosTat({.order = "A1", .pos = "P1", .lfd = 3, .tat = "TM2", .sollMe = 2, .mgMult = true}) +
         PosTat({.order = "A1", .pos = "P1", .lfd = 4, .tat = "TE", .sollMe = 2, .erschw = std::nullopt}));

    ASSERT_TRUE(calc.Calculate({"A1"}, false));
    const auto rows = SolltatRows(db);
    ExpectRow(rows, "P1/0/TST", 3, 3);
    ExpectRow(rows, "P1/0/TXX", 0, 3);
    ExpectRow(rows, "P1/0/TM2", 10, 10);
    ExpectRow(rows, "P1/0/TE", 0, 0);
    // The record remembers the running number (3) of the position activity it came from.
    EXPECT_EQ(rows.at("P1/0/TM2").PosT1Lfd, 3);
}

// T: pieces 3 and 1 share 20 minutes as 15 and 5. TZ: no pieces at all, so nothing to share
// by; both records end with 0. TS: a single record keeps its 20.
TEST_F(SolltatCalculate, FixedTimeIsSharedByPiecesOncePerOrder) {
    // The fixed time is shared per order: A2's single T record keeps all 20 minutes while A1's two
    // T records split theirs. TZ has null difficulty, so zero pieces on both positions.
    Load(Activity({.nr = "T", .fix = 20}) + Activity({.nr = "TZ", .fix = 20}) +
         Activity({.nr = "TS", .fix = 20}) + Order({.nr = "A1"}) + Order({.nr = "A2"}) +
         Position({.order = "A1", .pos = "P1"}) + Position({.order = "A1", .pos = "P2"}) +
         Position({.order = "A2", .pos = "P1"}) +
         PosTat({.order = "A1", .pos = "P1", .lfd = 1, .tat = "T", .sollMe = 3}) +
         PosTat({.order = "A1", .pos = "P2", .lfd = 1, .tat = "T", .sollMe = 1}) +
         PosTat({.order = "A1", .pos = "P1", .lfd = 2, .tat = "TZ", .erschw = std::nullopt}) +
         PosTat({.order = "A1", .pos = "P2", .lfd = 2, .tat = "TZ", .erschw = std::nullopt}) +
         PosTat({.order = "A1", .pos = "P1", .lfd = 3, .tat = "TS", .sollMe = 4}) +
         PosTat({.order = "A2", .pos = "P1", .lfd = 1, .tat = "T", .sollMe = 7}));

    ASSERT_TRUE(calc.Calculate({"A1", "A2"}, false));
    // Sorted by order, activity, then position, so the cursor walks in the same order as
    // `expected`.
    auto q = OpenQuery(db, "select OffertNr, SollPos, Taetigkeit, TaFixZt from SOLLTAT "
                           "order by OffertNr, Taetigkeit, SollPos");
    const struct {
        std::string order, pos, tat;
        double fix;
    } expected[] = {{"A1", "P1", "T", 15}, {"A1", "P2", "T", 5},  {"A1", "P1", "TS", 20},
                    {"A1", "P1", "TZ", 0}, {"A1", "P2", "TZ", 0}, {"A2", "P1", "T", 20}};
    // The cast matches the `int` that `RecordCount` returns.
    ASSERT_EQ(q->RecordCount(), static_cast<int>(std::size(expected)));
    for (const auto& e : expected) {
        EXPECT_EQ(q->FieldByName("OFFERTNR").AsString(), e.order);
        EXPECT_EQ(q->FieldByName("SOLLPOS").AsString(), e.pos);
        EXPECT_EQ(q->FieldByName("TAETIGKEIT").AsString(), e.tat);
        EXPECT_DOUBLE_EQ(q->FieldByName("TAFIXZT").AsFloat(), e.fix) << e.order << e.pos << e.tat;
        q->Next();
    }
}

// Positions with ApTyp 1 take part in all six source queries only when chosen.
TEST_F(SolltatCalculate, ChosenPositionsOnlyWithWahlPos) {
    // Each position gets all six sources: a position material (TM), a position activity (TP), an
    // assembly whose part type has an activity (TT), a part-type material M (TM again, element 1)
    // and a CNC row (TC).
    std::string data = Activity({.nr = "TM"}) + Activity({.nr = "TP"}) + Activity({.nr = "TT"}) +
                       Activity({.nr = "TC"}) + Material("M", "STK") + MatActivity("M", "TM") +
                       Order({.nr = "A1"});
    for (const auto& [pos, apTyp] : {std::pair{"P0", 0}, std::pair{"P1", 1}}) {
        const std::string p = pos;
        data += Position({.order = "A1", .pos = p, .apTyp = apTyp}) +
                PosMat({.order = "A1", .pos = p, .mat = "M"}) +
                PosTat({.order = "A1", .pos = p, .tat = "TP"}) +
                fmt::format("INSERT INTO POS_BGR (APBGOFNUMM, APBGAPNUMM, APBGLFNR, APBGERSCHW) "
                            "VALUES ('A1', '{0}', 1, 1);"
                            "INSERT INTO POS_TYP (APTYOFNUMM, APTYAPNUMM, APTYBGLF, APTYLFD, "
                            "APTTYNR, APTYME, APTYLAENGE, APTYBREITE, APTYDICKF, APTYDICALC, "
                            "APTYERSCH) VALUES ('A1', '{0}', 1, 1, 1, '1', '1000', '500', '19', "
                            "1, 1);"
                            "INSERT INTO POSTYTAT (PTTOFNUMM, PTTAPNUMM, PTTBGLFNR, PTTTYLFNR, "
                            "PTTLFNR, PTTLAGE, PTTTANUMM, PTTERSCHW) "
                            "VALUES ('A1', '{0}', 1, 1, 1, '', 'TT', 1);"
                            "INSERT INTO POSTYMAT (PTMOFNUMM, PTMAPNUMM, PTMBGLFNR, PTMTYLFNR, "
                            "PTMMANUMM, PTMLAGE) VALUES ('A1', '{0}', 1, 1, 'M', 'GR');"
                            "INSERT INTO ATCNC (ACOFNUMM, ACAPNUMM, ACBGLF, ACTYLFD, ACLFNR, "
                            "ACNUMM, ACVW0) VALUES ('A1', '{0}', 1, 1, 1, 'TC', '2');",
                            p);
    }
    Load(data);

    // Five records per position, keyed without the position. P0 (ApTyp 0) always yields all five;
    // P1 (ApTyp 1) only with `wahlPos`, doubling the count to 10.
    const std::vector<std::string> perPosition = {"0/TM", "0/TP", "1/TT", "1/TM", "1/TC"};
    for (bool wahlPos : {false, true}) {
        SCOPED_TRACE(wahlPos);
        ASSERT_TRUE(calc.Calculate({"A1"}, wahlPos));
        const auto rows = SolltatRows(db);
        for (const auto& k : perPosition) {
            EXPECT_EQ(rows.count("P0/" + k), 1u) << k;
            EXPECT_EQ(rows.count("P1/" + k), wahlPos ? 1u : 0u) << k;
        }
        EXPECT_EQ(rows.size(), perPosition.size() * (wahlPos ? 2 : 1));
    }

    // Once every position is ApTyp 1 and none is chosen, no record remains and `Calculate` returns
    // false.
    db.Exec("UPDATE POSITIONEN SET APTYP = 1");
    EXPECT_FALSE(calc.Calculate({"A1"}, false));
}

// Material K has unit KM1, which triggers the key-table problem shown in the log line. A1 still
// gets its T1 row.
TEST_F(SolltatCalculate, DataProblemSetsTheFlagForThatCalculationOnly) {
    Load(Activity({.nr = "T1"}) + Material("K", "KM1") + Order({.nr = "A1"}) + Order({.nr = "A2"}) +
         Position({.order = "A1", .pos = "P1"}) + Position({.order = "A2", .pos = "P1"}) +
         PosMat({.order = "A1", .pos = "P1", .mat = "K"}) +
         PosTat({.order = "A1", .pos = "P1", .tat = "T1"}) +
         PosTat({.order = "A2", .pos = "P1", .tat = "T1"}));

    EXPECT_TRUE(calc.Calculate({"A1"}, false));
    EXPECT_TRUE(calc.bFehler);
    // The problem is logged with the calculator's tag and a CRLF line end, and sets `bFehler`. The
    // return value stays true.
    EXPECT_TRUE(
        test::ErrorLog(db).ends_with(" SollTat      Offert: A1 Material: K Keytabelle nicht gefunden\r\n"));
    EXPECT_EQ(SolltatRows(db).size(), 1u); // the order goes on after the problem

    // A2 has no problem; `bFehler` reads false again, so each call resets the flag.
    EXPECT_TRUE(calc.Calculate({"A2"}, false));
    EXPECT_FALSE(calc.bFehler);
}

// Master data kept for a run serve later orders unread: an activity's fixed time and a
// material's activities changed after the first order count as they were, also for a second
// calculator given a copy. A calculator with master data of its own reads the change.
TEST_F(SolltatCalculate, KeptMasterDataServeLaterOrdersAndCopies) {
    Load(Activity({.nr = "T1", .fix = 30}) + Activity({.nr = "T2"}) + Material("M", "STK") +
         MatActivity("M", "T1") + Order({.nr = "A1"}) + Order({.nr = "A2"}) +
         Position({.order = "A1", .pos = "P1"}) + PosMat({.order = "A1", .pos = "P1", .mat = "M"}) +
         Position({.order = "A2", .pos = "P1"}) + PosMat({.order = "A2", .pos = "P1", .mat = "M"}));
    // `run` keeps its master data in `kept`, which outlives the first order.
    TSollStammdaten kept;
    TSolltat run{db.Context(), kept};
    ASSERT_TRUE(run.Calculate({"A1"}, false));
    // The update sets every activity's fixed time to 45 and points M at T2 instead of T1.
    db.Exec("UPDATE TAETIGKE SET TAFIXZT = 45; UPDATE MATTATIG SET MATTAT = 'T2'");

    // The copy carries what `kept` already holds, so `worker` sees T1 with 30 minutes just as
    // `run` does.
    TSollStammdaten copy = kept;
    TSolltat worker{db.Context(), copy};
    for (TSolltat* calculator : {&run, &worker}) {
        ASSERT_TRUE(calculator->Calculate({"A2"}, false));
        const auto rows = SolltatRows(db);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.begin()->first, "P1/0/T1");
        EXPECT_EQ(rows.begin()->second.TaFixZt, 30);
    }
    // `calc` has read nothing before in this test, so it reads the changed tables: M now asks for
    // T2, whose fixed time is 45.
    ASSERT_TRUE(calc.Calculate({"A2"}, false));
    const auto rows = SolltatRows(db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "P1/0/T2");
    EXPECT_EQ(rows.begin()->second.TaFixZt, 45);
}

// The order hours run sums SOLLTAT with the query of DeclareSollStunden: (TaFixZt + EhMenge*TaVarEh +
// Stueck*TaVarSt)/60 per reporting activity and cost centre. T1 (under R): 30 + 4*6 + 4*1.5 = 60
// minutes; T2 (under R) from material M: 5 pieces * 12 = 60 minutes; T3: 90 minutes.
void CalculateAndCheckTargetHours(TestDatabase& db, TSolltat& calc) {
    db.Exec(BaseData() + Activity({.nr = "R", .koNumm = "100"}) +
            Activity({.nr = "T1", .rmTat = "R", .fix = 30, .varEh = 6, .varSt = 1.5}) +
            Activity({.nr = "T2", .rmTat = "R", .varSt = 12}) + Activity({.nr = "T3", .fix = 90}) +
            Material("M", "STK") + MatActivity("M", "T2") + Order({.nr = "A1"}) +
            Position({.order = "A1", .pos = "P1"}) + Position({.order = "A1", .pos = "P2"}) +
            PosTat({.order = "A1", .pos = "P1", .lfd = 1, .tat = "T1", .sollMe = 4}) +
            PosTat({.order = "A1", .pos = "P2", .lfd = 1, .tat = "T3", .sollMe = 2}) +
            PosMat({.order = "A1", .pos = "P2", .mat = "M", .sollMe = 5}));

    ASSERT_TRUE(calc.Calculate({"A1"}, false));
    EXPECT_FALSE(calc.bFehler);
    // `DeclareSollStunden` sets this query to the run's SOLLTAT summation. Rows are then keyed
    // "reporting activity/cost centre".
    db::TIBCQuery q(db.Context().Connection, "qrySollStd");
    DeclareSollStunden(q);
    q.Open();
    std::map<std::string, double> hours; // by "reporting activity/cost centre"
    for (; !q.Eof(); q.Next())
        hours[q.FieldByName("TaRmTat").AsString() + "/" + q.FieldByName("TaKoNumm").AsString()] =
            q.FieldByName("SollStunden").AsFloat();
    q.Close();
    // T1 and T2 both report under R and merge into one row. T3 has no `rmTat` and reports under
    // its own number, giving two groups.
    ASSERT_EQ(hours.size(), 2u);
    // T1 60 + T2 60 = 120 minutes = 2.0 h. T3's 90 fixed minutes give 1.5 h.
    EXPECT_NEAR(hours["R/100"], 2.0, 1e-9);
    EXPECT_NEAR(hours["T3/100"], 1.5, 1e-9);
}

// Embedded database: SOLLTAT as the program creates it.
TEST_F(SolltatCalculate, SolltatSumsToTargetHoursPerReportingActivity) {
    CalculateAndCheckTargetHours(db, calc);
}

// The same through the server: the temporary table and the loader over the wire.
class SolltatCalculateServer : public SolltatCalculate {
protected:
    SolltatCalculateServer() : SolltatCalculate(DbMode::Server) {}
};

// Same data and expectations over a server connection.
TEST_F(SolltatCalculateServer, SolltatSumsToTargetHoursPerReportingActivity) {
    CalculateAndCheckTargetHours(db, calc);
}

// Keeps each finished record's minutes as the given precision makes them, by
// "position/element/activity".
struct MinutesObserver : TSollBeobachter {
    // Chooses, per figure, the precision the minutes are computed at. It is set from the SOLLTAT
    // actually present, or deliberately flipped.
    TSolltatGenauigkeit genauigkeit;
    std::map<std::string, double> minutes;
    // Counts how many times `Saetze` is called.
    std::size_t calls = 0;

    void Beitrag(const TMSTRecord&, const TSollHerkunft&, const std::string&, const TSollRechenweg&, double,
                 double) override {}
    void Datenproblem(const std::string&) override {}
    // Receives the finished records. Each record's minutes come from `SatzZahlen` at the chosen
    // precision; a record met again overwrites its key.
    void Saetze(const TMSTRecordList& records) override {
        ++calls;
        for (const auto& r : records)
            minutes[fmt::format("{}/{}/{}", r->SollPos, r->Element, r->Taetigkeit)] =
                SatzZahlen(*r, genauigkeit).Minuten();
    }
};

// Figures no single can hold (tenths, the fixed time shared in thirds).
std::string UnevenOrder() {
    // Gives three records: P1/0/T1, P2/0/T1 and P2/0/T2. T1's fixed 30.1 minutes are shared
    // between the two T1 records by their pieces (2.3 × 1.1 against 4.6).
    return Activity({.nr = "T1", .fix = 30.1, .varEh = 0.7, .varSt = 1.3}) +
           Activity({.nr = "T2", .varSt = 0.35}) + Material("M", "STK") + MatActivity("M", "T2", 1.1) +
           Order({.nr = "A1"}) + Position({.order = "A1", .pos = "P1"}) +
           Position({.order = "A1", .pos = "P2"}) +
           PosTat({.order = "A1", .pos = "P1", .lfd = 1, .tat = "T1", .sollMe = 2.3, .erschw = 1.1}) +
           PosTat({.order = "A1", .pos = "P2", .lfd = 1, .tat = "T1", .sollMe = 4.6}) +
           PosMat({.order = "A1", .pos = "P2", .mat = "M", .sollMe = 3.7});
}

// A record's minutes in C++ are the server's of its SOLLTAT row to the bit, whether the program
// created SOLLTAT (single precision) or found one with double precision.
TEST(SolltatMinutes, RecordMinutesAreTheServersOfItsSolltatRow) {
    // In each case the program first checks SOLLTAT's column types, then calculates, then compares
    // its own minutes with the server's.
    const struct {
        const char* name;
        std::string before; // SOLLTAT made before the calculation
        // True when the figure columns are single precision. `genauigkeit`'s flags are expected to
        // equal it.
        bool einfach;
    } cases[] = {
        {"created by the program", "", true},
        {"made with double precision",
         "CREATE GLOBAL TEMPORARY TABLE SOLLTAT (OffertNr VARCHAR(10), SollPos VARCHAR(10), Element INTEGER, "
         "Taetigkeit VARCHAR(10), PosT1Lfd INTEGER, PosM1Lfd INTEGER, PosTM1 BOOLEAN, EhMenge DOUBLE PRECISION, "
         "Stueck DOUBLE PRECISION, ApTyMe FLOAT, TatArt VARCHAR(1), TaKoNumm VARCHAR(3), "
         "TaVarEh DOUBLE PRECISION, TaVarSt DOUBLE PRECISION, TaFixZt DOUBLE PRECISION, TaMont BOOLEAN, "
         "MontZul VARCHAR(3), ZulEh VARCHAR(3), ZulWert FLOAT, TaName VARCHAR(20), TaEinhKz VARCHAR(3), "
         "TaRmTat VARCHAR(10), TaRmName VARCHAR(20), PosMenge FLOAT, KoLk FLOAT, KoLnk SMALLINT, KoPgk FLOAT, "
         "KoPgkGrenz FLOAT, MwSt FLOAT, Gewinn INTEGER, Prov FLOAT, ApTyName VARCHAR(30), "
         "ApTyText BLOB SUB_TYPE TEXT) ON COMMIT PRESERVE ROWS;\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase database;
        database.Exec(c.before + BaseData() + UnevenOrder());
        db::TIBCConnection& connection = database.Connection().IBCConnection;
        MinutesObserver observer;
        observer.genauigkeit = ReadSolltatGenauigkeit(connection);
        // The program's own table keeps `TaFixZt` and `Stueck` as single (flag true); the prepared
        // table declares them DOUBLE PRECISION (flag false).
        EXPECT_EQ(observer.genauigkeit.TaFixZt, c.einfach);
        EXPECT_EQ(observer.genauigkeit.Stueck, c.einfach);
        TSollStammdaten masters;
        TSolltat solltat(database.Context(), masters);
        solltat.Beobachter = &observer;
        ASSERT_TRUE(solltat.Calculate({"A1"}, false));

        std::map<std::string, double> server;
        auto q = OpenQuery(database, "select SollPos, Element, Taetigkeit, " + std::string(kSatzMinuten) +
                                         " as Minuten from SOLLTAT");
        for (; !q->Eof(); q->Next())
            server[fmt::format(
                "{}/{}/{}", q->FieldByName("SOLLPOS").AsString(), q->FieldByName("ELEMENT").AsInteger(),
                q->FieldByName("TAETIGKEIT").AsString())] = q->FieldByName("MINUTEN").AsFloat();
        EXPECT_EQ(server.size(), 3u);
        // Map equality compares doubles exactly, so each of the three records' minutes must match
        // the server's bit for bit.
        EXPECT_EQ(observer.minutes, server);
        TSolltatGenauigkeit other;
        // Flipping every flag must change at least one record's minutes. Otherwise the equality
        // above would hold whatever precision was read.
        other.EhMenge = other.Stueck = other.TaVarEh = other.TaVarSt = other.TaFixZt = !c.einfach;
        MinutesObserver otherObserver;
        otherObserver.genauigkeit = other;
        solltat.Beobachter = &otherObserver;
        ASSERT_TRUE(solltat.Calculate({"A1"}, false));
        EXPECT_NE(otherObserver.minutes, server) << "the data tell single from double precision";
    }
}

// Without saving, the records go to the observer and SOLLTAT is neither created nor touched.
TEST_F(SolltatCalculate, WithoutSavingSolltatIsLeftAlone) {
    // A2 adds one position activity, giving a single row that later serves as a marker.
    Load(UnevenOrder() + Order({.nr = "A2"}) + Position({.order = "A2", .pos = "P1"}) +
         PosTat({.order = "A2", .pos = "P1", .tat = "T2", .sollMe = 2}));
    db::TIBCConnection& connection = db.Connection().IBCConnection;
    MinutesObserver observer;
    calc.Beobachter = &observer;
    // Records still reach the observer, but nothing is written. SOLLTAT is not even created when
    // absent.
    calc.bSpeichern = false;
    EXPECT_TRUE(calc.Calculate({"A1"}, false));
    EXPECT_EQ(observer.minutes.size(), 3u);
    EXPECT_FALSE(connection.Catalogue().RelationExists("SOLLTAT")) << "not created";

    calc.bSpeichern = true;
    // Saving A2 creates SOLLTAT and leaves its one row behind.
    ASSERT_TRUE(calc.Calculate({"A2"}, false));
    calc.bSpeichern = false;
    observer.minutes.clear();
    // An unsaved calculation neither clears A2's row nor adds A1's three. The single row read back
    // must still belong to A2.
    EXPECT_TRUE(calc.Calculate({"A1"}, false));
    EXPECT_EQ(observer.minutes.size(), 3u);
    const auto rows = SolltatRows(db);
    ASSERT_EQ(rows.size(), 1u) << "neither emptied nor written";
    EXPECT_EQ(rows.begin()->second.OffertNr, "A2");
    // An order without records: nothing made.
    EXPECT_FALSE(calc.Calculate({"A9"}, false));
}

} // namespace
} // namespace sollist::solltat
