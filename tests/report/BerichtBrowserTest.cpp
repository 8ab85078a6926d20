// The report of the demo database opened in a real browser (headless Chromium): the rows and
// figures of the page as the browser built it, the course chart of order 24001 read back as
// hours, texts from the database as text, and a screenshot next to the test output
// (tests/report/bericht-demo.png in the build folder); with --herkunft, an activity of the
// kitchen opened onto its records (bericht-herkunft.png).
#include "ReportTestSupport.h"
#include "db/DataSet.h"
#include "db/Value.h"
#include "solltat/SollStammdaten.h"
#include "solltat/Solltat.h"
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace sollist::report {
namespace {

namespace fs = std::filesystem;
using test::TestDatabase;
using namespace support;

// Headless Chromium with a fresh profile and without the background connections a closed
// network refuses; returns standard output.
std::string RunChromium(const std::vector<std::string>& args) {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed. Each call therefore gets a new, empty profile folder, and the folder is deleted
    // again once the run ends.
    std::string profile = (fs::temp_directory_path() / "sollist-chromium-XXXXXX").string();
    if (::mkdtemp(profile.data()) == nullptr)
        throw std::runtime_error("cannot create a profile folder");
    // Every argument is wrapped in single quotes for the shell. timeout ends a hung browser after
    // 120 seconds, which shows up as a non-zero status and so as the exception below.
    std::string command =
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir='" +
        profile + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    // Chromium's error output is discarded, so only what it prints to standard output (the DOM
    // dump, for example) reaches the pipe.
    command += " 2>/dev/null";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot start chromium");
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // The profile folder is removed before the status is checked, so a failed run also leaves no
    // folder behind.
    const int status = ::pclose(pipe);
    std::error_code ignored;
    fs::remove_all(profile, ignored);
    if (status != 0)
        throw std::runtime_error("chromium failed (status " + std::to_string(status) + "): " + command);
    return output;
}

// The part of the DOM from the element with this start tag to the end of its section.
std::string SectionOf(const std::string& dom, const std::string& startTag) {
    // A missing start tag gives an empty string, so BodyRows finds no rows and the callers' size
    // assertions fail. Without a closing </section>, the huge npos difference is clamped by substr
    // and the rest of the DOM is returned.
    const std::size_t begin = dom.find(startTag);
    if (begin == std::string::npos)
        return {};
    return dom.substr(begin, dom.find("</section>", begin) - begin);
}

// The text of each cell of each body row of the tables in a piece of DOM.
std::vector<std::vector<std::string>> BodyRows(const std::string& html) {
    // The patterns match lazily, so each tbody, tr and td ends at its first closing tag. Being
    // static, they are compiled once and shared by all calls.
    static const std::regex body(R"(<tbody>([\s\S]*?)</tbody>)");
    static const std::regex row(R"(<tr[^>]*>([\s\S]*?)</tr>)");
    static const std::regex cell(R"(<td[^>]*>([\s\S]*?)</td>)");
    static const std::regex tag(R"(<[^>]*>)");
    std::vector<std::vector<std::string>> rows;
    const std::sregex_iterator last;
    for (std::sregex_iterator b(html.begin(), html.end(), body); b != last; ++b) {
        const std::string bodyText = (*b)[1];
        for (std::sregex_iterator r(bodyText.begin(), bodyText.end(), row); r != last; ++r) {
            const std::string cells = (*r)[1];
            std::vector<std::string> texts;
            for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != last; ++c)
                texts.push_back(std::regex_replace(std::string((*c)[1]), tag, ""));
            // A row with no td cells still adds an empty entry, so it counts towards the row
            // totals the tests compare.
            rows.push_back(texts);
        }
    }
    return rows;
}

// Formats a day number as dd.mm.yyyy with day and month padded to two digits, the form the
// overview's "über Soll seit" cells are compared against.
std::string DateText(double dayNumber) {
    int year = 0, month = 0, day = 0;
    db::DecodeDate(dayNumber, year, month, day);
    return fmt::format("{:02}.{:02}.{}", day, month, year);
}

// One open order as StoredOrders reads it from AUFTRAG, used as the reference the report's figures
// must match. For example, soll 21.59, ist 26.00 and regie 0 give a Differenz of 4.41 h.
struct StoredOrder {
    std::string ofNumm;
    double soll = 0;
    // The query's IST column: actual, time-and-material and AOFFSTND hours added together.
    // Differenz therefore subtracts regie again.
    double ist = 0;
    // Number of AUFSSTD rows of the order; its detail table must list this many body rows.
    int activities = 0;
    // The ASREGSTND hours, which are already included in ist.
    double regie = 0;

    // Time and material counts not against the target.
    double Differenz() const { return ist - regie - soll; }
};

// The open orders with their totals and number of AufSStd rows, worst overrun first.
std::vector<StoredOrder> StoredOrders(db::TIBCConnection& connection) {
    // "Open" means not closed, or closed within the last 60 days. The COALESCEs turn missing hour
    // columns into zero so no sum becomes NULL.
    db::TIBCQuery query(connection, "qryStored");
    query.SetSQL({"SELECT AOFNUMM, COALESCE(ASSOLLSTND, 0), "
                  "COALESCE(ASISTSTND, 0) + COALESCE(ASREGSTND, 0) + COALESCE(AOFFSTND, 0) AS IST, "
                  "(SELECT COUNT(*) FROM AUFSSTD WHERE ASOFNUMM = AOFNUMM), COALESCE(ASREGSTND, 0) "
                  "FROM AUFTRAG WHERE ASABGESCHL IS NULL OR ASABGESCHL > CURRENT_DATE - 60 "
                  "ORDER BY AOFNUMM"});
    std::vector<StoredOrder> orders;
    for (query.Open(); !query.Eof(); query.Next())
        orders.push_back({query.Fields(0).AsString(), query.Fields(1).AsFloat(), query.Fields(2).AsFloat(),
                          static_cast<int>(query.Fields(3).AsInteger()), query.Fields(4).AsFloat()});
    // Stable on top of ORDER BY AOFNUMM, so orders with exactly equal differences stay in number
    // order; the overview's rows are asserted in this order.
    std::stable_sort(orders.begin(), orders.end(), [](const StoredOrder& a, const StoredOrder& b) {
        return a.Differenz() > b.Differenz();
    });
    return orders;
}

TEST(BerichtBrowser, DemoReportShowsTheStoredFiguresAndIsPhotographed) {
    TestDatabase db;
    LoadDemoWithHours(db);
    test::ProgramFolder folder("sollist-bericht");
    // The connection's Text is what the page header is expected to show; the check on
    // "Demo-Schreinerei" below relies on it.
    folder.WriteSettings("[CONNECTION1]\nText=Demo-Schreinerei\nDataBase=" + db.Database() + "\nServer=\n");
    // The generated HTML is only read after the program has exited with status 0.
    ASSERT_EQ(folder.Run().exitStatus, 0);
    const std::string url = "file://" + (folder.Dir() / "sollist-bericht.html").string();

    // This is the DOM as Chromium built it from the file, not the file's source, so every check
    // below sees what a reader's browser shows.
    const std::string dom = RunChromium({"--dump-dom", url});
    ASSERT_NE(dom.find("<h1>Soll-Ist-Bericht</h1>"), std::string::npos) << dom.substr(0, 500);
    EXPECT_NE(dom.find("Demo-Schreinerei"), std::string::npos);

    const std::vector<StoredOrder> stored = StoredOrders(db.Connection().IBCConnection);
    // The demo holds exactly three open orders, so the overview must have three body rows.
    ASSERT_EQ(stored.size(), 3u);
    // By hand from the demo's time records and wage factors: 24001 passes its 21.59 h three
    // days ago (15.30 h before, 26.00 h after), 24002 its 12.16 h 15 days ago (8.70 -> 14.65 h);
    // the repair 24004 has no target.
    const std::map<std::string, std::string> overSince = {
        {"24001", DateText(db::Today() - 3)}, {"24002", DateText(db::Today() - 15)}, {"24004", ""}};
    const auto overview = BodyRows(SectionOf(dom, R"(<section id="uebersicht">)"));
    ASSERT_EQ(overview.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const StoredOrder& order = stored[i];
        const auto& cells = overview[i];
        // Columns used: 0 order number, 2 target, 6 actual, 7 difference, 8 percentage, 9 the day
        // the target was passed.
        ASSERT_EQ(cells.size(), 11u);
        EXPECT_EQ(cells[0], order.ofNumm) << "worst overrun first";
        // Half a cent of tolerance for figures read back through GermanNumber; the difference gets
        // 0.01 and the percentage 0.05.
        EXPECT_NEAR(GermanNumber(cells[2]), order.soll, 0.005) << order.ofNumm;
        EXPECT_NEAR(GermanNumber(cells[6]), order.ist, 0.005) << order.ofNumm;
        EXPECT_NEAR(GermanNumber(cells[7]), order.Differenz(), 0.01) << order.ofNumm;
        if (order.soll == 0) {
            EXPECT_EQ(cells[8], "ohne Soll") << order.ofNumm;
        } else {
            // Percentage is Differenz / soll × 100, e.g. 4.41 h over 21.59 h gives 20.43 %. An
            // order with zero target is expected to show the text "ohne Soll" instead.
            EXPECT_NEAR(GermanNumber(cells[8]), order.Differenz() / order.soll * 100, 0.05) << order.ofNumm;
        }
        EXPECT_EQ(cells[2].substr(cells[2].size() - 2), " h");
        EXPECT_EQ(cells[9], overSince.at(order.ofNumm)) << order.ofNumm << ": über Soll seit";

        // Its detail block, which the overview links to, lists its stored activity rows.
        const std::string anchor = "o-" + order.ofNumm;
        // The overview's order number must be a link to the anchor o-<number> of its detail block.
        EXPECT_NE(dom.find(R"(<a href="#)" + anchor + R"(">)" + order.ofNumm + "</a>"), std::string::npos);
        const std::string block = SectionOf(dom, R"(<section class="auftrag" id=")" + anchor + R"(">)");
        // substr throws std::out_of_range if the table class is missing, so a missing table ends
        // the test with an error instead of a count of zero.
        const auto details = BodyRows(block.substr(block.find(R"(<table class="fest einzeln">)")));
        EXPECT_EQ(static_cast<int>(details.size()), order.activities) << order.ofNumm;
    }
    // 24001's course read back from the chart the browser built: it ends at the stored actual
    // hours and names the day it passed the target, which the overview shows too.
    const auto kitchen =
        std::find_if(stored.begin(), stored.end(), [](const StoredOrder& o) { return o.ofNumm == "24001"; });
    ASSERT_NE(kitchen, stored.end());
    const CourseChart chart = ReadCourseChart(SectionOf(dom, R"(<section class="auftrag" id="o-24001">)"));
    // The chart's last point, converted back to hours at its own x position, must land within 0.05
    // h of the stored actual hours.
    EXPECT_NEAR(chart.HoursAt(chart.End().second), kitchen->ist, 0.05);
    EXPECT_TRUE(chart.HasText("über Soll seit " + overSince.at("24001")));
    EXPECT_TRUE(chart.HasText("Soll 21,59 h"));
    EXPECT_TRUE(chart.HasText("Ist 26,00 h"));
    // Fixed by the demo data: exactly 26 actual hours and 21.59 target hours, the same texts the
    // chart is checked for above.
    EXPECT_NEAR(kitchen->ist, 26.0, 1e-9);
    EXPECT_NEAR(kitchen->soll, 21.59, 0.005);
    EXPECT_NE(dom.find(R"(<svg class="wochen")"), std::string::npos) << "the last weeks above the overview";

    const auto activities = BodyRows(SectionOf(dom, R"(<section id="taetigkeiten">)"));
    // QueryValue returns text, so the row count is compared as a string. There is one activities
    // row per distinct activity code among the open orders.
    EXPECT_EQ(std::to_string(activities.size()),
              db.QueryValue("SELECT COUNT(DISTINCT ASRMTAT) FROM AUFSSTD JOIN AUFTRAG ON AOFNUMM = ASOFNUMM "
                            "WHERE ASABGESCHL IS NULL OR ASABGESCHL > CURRENT_DATE - 60"));

    const fs::path picture = fs::path(test::BinaryDir()) / "tests" / "report" / "bericht-demo.png";
    // Deleting the old file first keeps an image from an earlier run from passing the checks
    // below. A file that does not exist is not an error here.
    fs::remove(picture);
    // Tall enough for the overview, the activities and the first detail block with its chart.
    RunChromium({"--hide-scrollbars", "--window-size=1280,1850", "--screenshot=" + picture.string(), url});
    const std::string png = ReadFileText(picture);
    // The standard eight-byte PNG signature shows Chromium really wrote an image.
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(png.size(), 20000u) << "a page with text and bars, not an empty one";
}

TEST(BerichtBrowser, TextsFromTheDatabaseStayTextInTheBrowser) {
    TestDatabase db;
    // The description holds a script element, an i element and a bare ampersand. The connection
    // text below holds an img with an onerror handler. Target 1 and actual 2 make this the only
    // open order.
    db.Exec(R"(
INSERT INTO AUFTRAG (AOFNUMM, ABEZEICH, ASMONTZULG, ASSOLLSTND, ASISTSTND)
    VALUES ('X1', '<script>document.title="gekapert"</script><i>k</i> & Co', 'KM', 1, 2);
)");
    test::ProgramFolder folder("sollist-bericht");
    folder.WriteSettings("[CONNECTION1]\nText=<img src=x onerror=alert(1)>\nDataBase=" + db.Database() +
                         "\nServer=\n");
    ASSERT_EQ(folder.Run().exitStatus, 0);

    const std::string dom =
        RunChromium({"--dump-dom", "file://" + (folder.Dir() / "sollist-bericht.html").string()});
    // The serialized DOM escapes the < of text, so these tag names could only appear if the
    // database texts had been parsed as markup.
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(dom.find("<img"), std::string::npos);
    EXPECT_EQ(dom.find("<i>"), std::string::npos);
    EXPECT_NE(dom.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    // The script's title assignment never ran.
    EXPECT_EQ(dom.find("gekapert</title>"), std::string::npos);
    const auto overview = BodyRows(SectionOf(dom, R"(<section id="uebersicht">)"));
    ASSERT_EQ(overview.size(), 1u);
    // Serialization escapes <, > and & in text nodes but leaves double quotes as they are, hence
    // the mix of entities and plain quotes.
    EXPECT_EQ(overview[0][1],
              "&lt;script&gt;document.title=\"gekapert\"&lt;/script&gt;&lt;i&gt;k&lt;/i&gt; &amp; Co");
}

// The copy of a page with the <details> of these activities of an order opened, as a click
// opens them (the page has no script to do it).
std::string WithOpened(std::string html, const std::string& anchor,
                       const std::vector<std::string>& activities) {
    // The search starts at the order's section, so the same activity in an earlier order is not
    // hit. Every insertion lies after this position, so it stays valid from one activity to the
    // next.
    const std::size_t section = html.find(R"(<section class="auftrag" id=")" + anchor + R"(">)");
    for (const std::string& activity : activities) {
        const std::size_t summary = html.find("<summary", section);
        const std::size_t row = html.find("<span>" + activity + "</span>", summary);
        // Walks back from the activity's span to the nearest hk details tag. If that lies before
        // the section, or either search failed, the activity is not in this order and an exception
        // is thrown.
        const std::size_t details = html.rfind(R"(<details class="hk">)", row);
        if (section == std::string::npos || row == std::string::npos || details < section)
            throw std::runtime_error("no activity " + activity + " in " + anchor);
        // Inserting " open" right after the class attribute gives <details class="hk" open>, which
        // Chromium serializes as open="" (asserted in the Herkunft test).
        html.insert(details + std::string_view(R"(<details class="hk")").size(), " open");
    }
    return html;
}

// The <details> element of an order's activity in the DOM.
std::string DetailsOf(const std::string& dom, const std::string& anchor, const std::string& activity) {
    // Empty when the activity's span or a preceding <details is missing. Otherwise the text runs
    // from the nearest <details before the span up to the first </details> after it, without that
    // closing tag.
    const std::string section = SectionOf(dom, R"(<section class="auftrag" id=")" + anchor + R"(">)");
    const std::size_t row = section.find("<span>" + activity + "</span>");
    const std::size_t begin = section.rfind("<details", row);
    if (row == std::string::npos || begin == std::string::npos)
        return {};
    return section.substr(begin, section.find("</details>", row) - begin);
}

struct StoredRecord {
    std::string sollPos, taetigkeit;
    double stunden = 0;
};

// The kitchen's records under MONT as the calculation leaves them in SOLLTAT, read with SQL of
// the test's own, in the order the calculation created them.
std::vector<StoredRecord> KitchenRecordsUnderMont(TestDatabase& db) {
    // The calculation for 24001 runs first, so SOLLTAT holds the kitchen's records before they are
    // read.
    solltat::TSollStammdaten stammdaten;
    solltat::TSolltat calc(db.Context(), stammdaten);
    calc.Calculate({"24001"}, false);
    db::TIBCQuery query(db.Connection().IBCConnection, "qryRecords");
    // Hours of a record: fixed time plus quantity times the variable time per unit plus pieces
    // times the variable time per piece, all divided by 60.
    query.SetSQL({"SELECT SOLLPOS, TAETIGKEIT, (TAFIXZT + EHMENGE * TAVAREH + STUECK * TAVARST) / 60 "
                  "FROM SOLLTAT WHERE TARMTAT = 'MONT' ORDER BY SOLLPOS, ELEMENT, TAETIGKEIT"});
    std::vector<StoredRecord> records;
    for (query.Open(); !query.Eof(); query.Next())
        records.push_back(
            {query.Fields(0).AsString(), query.Fields(1).AsString(), query.Fields(2).AsFloat()});
    return records;
}

TEST(BerichtBrowser, HerkunftOpensAnActivityOntoItsRecordsAndIsPhotographed) {
    TestDatabase db;
    LoadDemoWithHours(db);
    test::ProgramFolder folder("sollist-bericht");
    folder.WriteSettings("[CONNECTION1]\nText=Demo-Schreinerei\nDataBase=" + db.Database() + "\nServer=\n");
    test::RunOptions options;
    options.args = {"--herkunft"};
    // The first run writes the full report with origins. The second is limited to order 24001 and
    // writes kueche.html, which is used only for the screenshot.
    ASSERT_EQ(folder.Run(options).exitStatus, 0);
    options.args = {"--herkunft", "--order", "24001", "-o", "kueche.html"};
    ASSERT_EQ(folder.Run(options).exitStatus, 0);

    const fs::path opened = folder.Dir() / "offen.html";
    folder.WriteFile("offen.html",
                     WithOpened(ReadFileText(folder.Dir() / "sollist-bericht.html"), "o-24001", {"MONT"}));
    const std::string dom = RunChromium({"--dump-dom", "file://" + opened.string()});
    const std::string mont = DetailsOf(dom, "o-24001", "MONT");
    // rfind at position 0 is a prefix test: the extracted element must begin with the opened tag
    // as Chromium serializes it.
    ASSERT_EQ(mont.rfind(R"(<details class="hk" open="">)", 0), 0u) << mont.substr(0, 200);
    EXPECT_NE(mont.find("<span>Zusammenbau</span><span>MON</span><span class=\"n\">6,12 h</span>"),
              std::string::npos)
        << "the stored row as the summary";

    // One row per record, in the order the calculation created them, with its hours; the two
    // materials of position 1 that ask for BESCHL beneath its row.
    const std::vector<StoredRecord> records = KitchenRecordsUnderMont(db);
    ASSERT_EQ(records.size(), 4u);
    std::vector<std::vector<std::string>> recordRows, sourceRows;
    for (const auto& cells : BodyRows(mont)) {
        // Record rows and source rows both have 10 cells. A source row's second cell is empty,
        // while a record row names its activity there; rows of any other width are ignored.
        if (cells.size() == 10)
            (cells[1].empty() ? sourceRows : recordRows).push_back(cells);
    }
    ASSERT_EQ(recordRows.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].sollPos + "/" + records[i].taetigkeit);
        // Only a prefix is compared, the activity code followed by a blank, because more text
        // follows in that cell.
        EXPECT_EQ(recordRows[i][1].substr(0, records[i].taetigkeit.size() + 1), records[i].taetigkeit + " ");
        EXPECT_NEAR(GermanNumber(recordRows[i][8]), records[i].stunden, 0.005);
    }
    // The first record announces its two sources, and those are the two source rows checked next.
    EXPECT_EQ(recordRows[0][0], "2 Quellen:");
    ASSERT_EQ(sourceRows.size(), 2u);
    EXPECT_EQ(sourceRows[0][0], "Positionsmaterial 1: TOPFBAND Topfband 110 Grad");
    EXPECT_EQ(sourceRows[1][0], "Positionsmaterial 2: AUSZUG Vollauszug 500 mm");
    // 1 × 3 × 2 = 6 pieces: the derivation is spelled out in the last cell.
    EXPECT_EQ(sourceRows[1][9], "1 × Positionsmenge 3 × Materialfaktor 2 = 6,000 Stück") << "its derivation";
    EXPECT_EQ(recordRows[1][0], "Positionstätigkeit 1");
    EXPECT_NE(mont.find("Position 2 Hochschrank mit Lackfront"), std::string::npos);

    const fs::path picture = fs::path(test::BinaryDir()) / "tests" / "report" / "bericht-herkunft.png";
    fs::remove(picture);
    // Both MONT and KANTEN are opened, so the picture shows two expanded activities.
    folder.WriteFile("kueche-offen.html",
                     WithOpened(ReadFileText(folder.Dir() / "kueche.html"), "o-24001", {"MONT", "KANTEN"}));
    // From the top of the page: a headless screenshot after a jump to the order's anchor leaves
    // what lies above the anchor unpainted.
    RunChromium({"--hide-scrollbars", "--window-size=1280,2100", "--screenshot=" + picture.string(),
                 "file://" + (folder.Dir() / "kueche-offen.html").string()});
    EXPECT_GT(ReadFileText(picture).size(), 20000u);
}

// Drives the site in the browser as a user would: a page of the test's own holds the site in a
// frame (same origin: files with --allow-file-access-from-files, or one web server) and writes
// what it saw as "key=value" lines, values joined by "|".
constexpr std::string_view kSiteDriver = R"(<!DOCTYPE html><meta charset="utf-8"><body><pre id="out"></pre>
<iframe id="f" src="@START@" style="width:1200px;height:900px"></iframe>
<script>
var out=[],f=document.getElementById('f'),step=0,odd='';
function put(k,v){out.push(k+'='+v);}
function rows(d){return [].filter.call(d.querySelectorAll('#uebersicht tbody tr'),function(tr){
  return !tr.closest('div.block').hidden;}).map(function(tr){return tr.cells[0].textContent;}).join('|');}
function set(d,name,value){var e=d.getElementById('filter').elements[name];e.value=value;
  e.dispatchEvent(new Event(name=='q'?'input':'change',{bubbles:true}));}
function heading(d,text){return [].filter.call(d.querySelectorAll('#uebersicht th'),function(th){
  return th.textContent==text;})[0];}
f.onload=function(){var d=f.contentDocument;
 if(step==0&&!d.getElementById('filter'))return; // the folder's page, on its way to the site
 if(step==0){step=1;
  put('filterShown',!d.getElementById('filter').hidden);
  put('all',rows(d));
  ['ueber','neu0','neu1','ohne','abg'].forEach(function(z){set(d,'z',z);put(z,rows(d));});
  set(d,'z','');set(d,'t','REGIE');put('taetigkeit',rows(d));set(d,'t','');
  set(d,'k','KAN');put('kostenstelle',rows(d));set(d,'k','');
  set(d,'q','KUECHE');put('sucheName',rows(d));set(d,'q','ü/1');put('sucheUmlaut',rows(d));set(d,'q','24002');put('sucheNummer',rows(d));set(d,'q','');
  set(d,'z','ueber');set(d,'q','a');put('ueberMitSuche',rows(d));set(d,'z','');set(d,'q','');
  put('count',d.querySelector('#filter output').value);
  var diff=heading(d,'Differenz');diff.click();put('differenzAuf',rows(d));diff.click();put('differenzAb',rows(d));
  heading(d,'Offert').click();put('offert',rows(d));heading(d,'über Soll seit').click();put('seit',rows(d));
  [].forEach.call(d.querySelectorAll('#uebersicht tbody a'),function(a){
    if(a.textContent=='@ODD@')odd=a.getAttribute('href');});
  put('oddHref',odd);
  var link=[].filter.call(d.querySelectorAll('#uebersicht tbody a'),function(a){return a.textContent=='24001';})[0];
  link.click();
 }else if(step==1){step=2;
  put('titel',d.querySelector('h3').textContent);
  put('zahlen',d.querySelector('p.zahlen').textContent);
  var s=[].filter.call(d.querySelectorAll('details.hk>summary'),function(s){
    return s.firstElementChild.textContent=='MONT';})[0];
  put('zuVorher',s.parentNode.open);s.click();put('aufNachher',s.parentNode.open);
  put('summary',[].map.call(s.children,function(c){return c.textContent;}).join('|'));
  put('saetze',[].filter.call(s.parentNode.querySelectorAll('table.saetze tbody tr'),function(tr){
    return tr.querySelectorAll('td').length==10;}).length);
  put('zurueck',d.querySelector('a[href="../index.html"]')!=null);
  f.src=f.contentWindow.location.href.replace(/auftrag\/[^\/]*$/,'')+odd;
 }else{
  put('oddTitel',d.querySelector('h3').textContent);
  document.getElementById('out').textContent=out.join('\n');
 }};
</script>
)";

// Reads the lines the driver wrote into its <pre id="out">, splitting each at its first '='. Lines
// without '=' are skipped, a repeated key keeps its last value, and without the pre the map stays
// empty, so lookups like oddTitel fail.
std::map<std::string, std::string> DriveSite(const std::string& dom) {
    const std::string start = "<pre id=\"out\">";
    const std::string shown = Between(dom, start, "</pre>");
    const std::string text = shown.empty() ? shown : shown.substr(start.size());
    std::map<std::string, std::string> seen;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            seen[line.substr(0, eq)] = line.substr(eq + 1);
        begin = end + 1;
    }
    return seen;
}

// Joins with "|" exactly as the driver's rows() does, so an empty list gives "", as a filter that
// hides every row does.
std::string Joined(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : "|") + value;
    return text;
}

// The open orders' numbers, by the query's own SQL, in the overview's order (worst overrun first).
std::string OrdersWhere(TestDatabase& db, const std::vector<StoredOrder>& stored,
                        const std::string& condition) {
    // Runs one COUNT query per stored order with the condition appended as raw SQL. Keeping the
    // stored order makes the result comparable with the page's row order.
    std::vector<std::string> numbers;
    for (const StoredOrder& order : stored)
        if (db.QueryValue("SELECT COUNT(*) FROM AUFTRAG WHERE AOFNUMM = " + test::SqlLiteral(order.ofNumm) +
                          " AND (" + condition + ")") == "1")
            numbers.push_back(order.ofNumm);
    return Joined(numbers);
}

// The Monday of a day's week: day 0 (30.12.1899) was a Saturday.
double Monday(double day) { return day - std::fmod(day - 2 + 7000, 7.0); }

// A web server (python3 -m http.server) serving a folder on a free port of 127.0.0.1 while
// the object lives.
class WebServer {
public:
    // Binding port 0 lets the kernel choose a free port, and getsockname reads it back. The probe
    // socket is then closed so the server can bind that port.
    explicit WebServer(const fs::path& folder) {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(probe, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no free port");
        port_ = ntohs(address.sin_port);
        ::close(probe);
        // The child sends its output to /dev/null and replaces itself with the server. If exec
        // fails, _exit(127) keeps the child from running on inside the test.
        pid_ = ::fork();
        if (pid_ == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            const std::string port = std::to_string(port_);
            ::execlp("python3", "python3", "-m", "http.server", port.c_str(), "--bind", "127.0.0.1",
                     "--directory", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // address still holds the chosen port. This tries to connect up to 100 times, 100 ms
        // apart, about ten seconds in all.
        for (int attempt = 0; attempt < 100; ++attempt) { // until it answers
            const int client = ::socket(AF_INET, SOCK_STREAM, 0);
            const bool up = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(client);
            if (up)
                return;
            ::usleep(100000);
        }
        throw std::runtime_error("the web server did not start");
    }
    // SIGTERM stops the server and waitpid reaps it, so no server outlives the object.
    ~WebServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // No copies, so only one object ever signals and waits for the child.
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }

private:
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST(BerichtBrowser, SiteFiltersSortsSearchesAndLeadsToTheExplanation) {
    TestDatabase db;
    // An order number with a slash, an umlaut and a blank: its page's file name stays safe.
    const std::string odd = "Ü/1 a";
    db.Exec("INSERT INTO AUFTRAG (AOFNUMM, ABEZEICH, ASMONTZULG) VALUES (" + test::SqlLiteral(odd) +
            ", 'Sonderfall', 'KM')");
    LoadDemoWithHours(db);
    test::ProgramFolder folder("sollist-bericht");
    folder.WriteSettings("[CONNECTION1]\nText=Demo-Schreinerei\nDataBase=" + db.Database() + "\nServer=\n");
    test::RunOptions options;
    options.args = {"--ordner", "bericht"};
    const test::ProgramResult run = folder.Run(options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // The program's only output is one line naming the site's start page under bericht/current.
    EXPECT_EQ(run.output, "Website: " + (folder.Dir() / "bericht/current/index.html").string() + "\n");

    // The driver page steps through its frame's loads. It skips a page without the filter form. On
    // the overview it sets filters and searches, clicks headings and follows the link to 24001. On
    // that order page it reads the heading and figures and opens MONT, then loads the odd order's
    // page. There it writes all lines into the pre.
    std::string driver(kSiteDriver);
    // "@ODD@" is 5 characters and "@START@" 7. driver keeps its @START@ so the same text serves
    // both the file run and the web run.
    driver.replace(driver.find("@ODD@"), 5, odd);
    folder.WriteFile("bericht/fahrer.html",
                     std::string(driver).replace(driver.find("@START@"), 7, "current/index.html"));
    const std::string dom =
        RunChromium({"--allow-file-access-from-files", "--virtual-time-budget=10000", "--dump-dom",
                     "file://" + (folder.Dir() / "bericht/fahrer.html").string()});
    const auto seen = DriveSite(dom);
    // oddTitel is written only in the last step, so its presence shows every step ran.
    ASSERT_TRUE(seen.contains("oddTitel")) << "the driver did not get through: " << dom.substr(0, 3000);

    std::vector<StoredOrder> stored = StoredOrders(db.Connection().IBCConnection);
    ASSERT_EQ(stored.size(), 4u);
    std::vector<std::string> numbers;
    for (const StoredOrder& order : stored) numbers.push_back(order.ofNumm);
    EXPECT_EQ(seen.at("filterShown"), "true");
    // Time and material (ASREGSTND) is no overrun: the difference compares the rest.
    const std::string over = "COALESCE(ASISTSTND, 0) + COALESCE(AOFFSTND, 0) - COALESCE(ASSOLLSTND, 0)";
    std::stable_sort(stored.begin(), stored.end(), [&](const StoredOrder& a, const StoredOrder& b) {
        const auto difference = [&](const StoredOrder& o) {
            return std::stod(db.QueryValue("SELECT " + over +
                                           " FROM AUFTRAG WHERE AOFNUMM = " + test::SqlLiteral(o.ofNumm)));
        };
        // a goes first only when its difference is larger by more than 0.005, so differences
        // within half a cent keep the number order from StoredOrders. Each comparison runs two
        // queries.
        return difference(a) > difference(b) + 0.005;
    });
    numbers.clear();
    for (const StoredOrder& order : stored) numbers.push_back(order.ofNumm);
    EXPECT_EQ(seen.at("all"), Joined(numbers)) << "worst overrun first";
    EXPECT_EQ(seen.at("count"), "4 von 4 Aufträgen");
    // Each filter's visible rows are compared with the orders its SQL counterpart selects, in page
    // order. ueber is a difference of at least 0.005, ohne is a target below 0.005, abg is a
    // closing date set.
    EXPECT_EQ(seen.at("ueber"), OrdersWhere(db, stored, over + " >= 0.005"));
    EXPECT_EQ(seen.at("ohne"), OrdersWhere(db, stored, "COALESCE(ASSOLLSTND, 0) < 0.005"));
    EXPECT_EQ(seen.at("abg"), OrdersWhere(db, stored, "ASABGESCHL IS NOT NULL"));
    EXPECT_EQ(seen.at("taetigkeit"),
              OrdersWhere(db, stored,
                          "EXISTS (SELECT 1 FROM AUFSSTD WHERE ASOFNUMM = AOFNUMM AND ASRMTAT = 'REGIE')"));
    EXPECT_EQ(seen.at("kostenstelle"),
              OrdersWhere(db, stored,
                          "EXISTS (SELECT 1 FROM AUFSSTD WHERE ASOFNUMM = AOFNUMM AND ASKONUMM = 'KAN')"));
    // 24001 passed its target three days ago, 24002 fifteen days ago (see the demo test above).
    const double today = db::Today();
    std::vector<std::string> thisWeek, lastWeek;
    for (const auto& [ofNumm, day] :
         std::map<std::string, double>{{"24001", today - 3}, {"24002", today - 15}}) {
        // Example: on a Wednesday, today - 3 is the previous Sunday, whose Monday is seven days
        // earlier, so 24001 counts as last week. today - 15 falls two weeks back and is in neither
        // list.
        if (Monday(day) == Monday(today))
            thisWeek.push_back(ofNumm);
        else if (Monday(day) == Monday(today) - 7)
            lastWeek.push_back(ofNumm);
    }
    EXPECT_EQ(seen.at("neu0"), Joined(thisWeek));
    EXPECT_EQ(seen.at("neu1"), Joined(lastWeek));
    // The order's name is "Kueche Familie Meier", so the upper-case search term only matches if
    // case is ignored.
    EXPECT_EQ(seen.at("sucheName"), "24001") << "search ignores case";
    EXPECT_EQ(seen.at("sucheUmlaut"), odd) << "umlauts too";
    EXPECT_EQ(seen.at("sucheNummer"), "24002");
    EXPECT_EQ(seen.at("ueberMitSuche"), OrdersWhere(db, stored,
                                                    over + " >= 0.005 AND "
                                                           "LOWER(ABEZEICH) CONTAINING 'a'"))
        << "filters and search together";

    // Sorting by a click on a head, again for the other way round.
    std::vector<StoredOrder> byDifference = stored;
    std::stable_sort(byDifference.begin(), byDifference.end(),
                     [](const StoredOrder& a, const StoredOrder& b) {
                         // Rounded to cents, so differences the page shows as equal compare equal,
                         // and the stable sort keeps the page order for them.
                         return std::round(a.Differenz() * 100) < std::round(b.Differenz() * 100);
                     });
    std::vector<std::string> ascending;
    for (const StoredOrder& order : byDifference) ascending.push_back(order.ofNumm);
    EXPECT_EQ(seen.at("differenzAuf"), Joined(ascending));
    // Equal differences keep the page's order either way.
    std::stable_sort(byDifference.begin(), byDifference.end(),
                     [](const StoredOrder& a, const StoredOrder& b) {
                         return std::round(a.Differenz() * 100) > std::round(b.Differenz() * 100);
                     });
    std::vector<std::string> descending;
    for (const StoredOrder& order : byDifference) descending.push_back(order.ofNumm);
    EXPECT_EQ(seen.at("differenzAb"), Joined(descending));
    std::sort(numbers.begin(), numbers.end());
    // numbers still holds the page order, so it is sorted first; the Offert heading is expected to
    // order the rows by number text.
    EXPECT_EQ(seen.at("offert"), Joined(numbers));
    // The first 11 characters cover the two orders that have a date. Orders without one follow in
    // an order the test does not check.
    EXPECT_EQ(seen.at("seit").substr(0, 11), "24002|24001") << "the earlier day first";

    // The order's page, reached by its link: its figures and an activity opened onto its records.
    const auto kitchen =
        std::find_if(stored.begin(), stored.end(), [](const StoredOrder& o) { return o.ofNumm == "24001"; });
    EXPECT_EQ(seen.at("titel"), "Offert 24001 · Kueche Familie Meier");
    const auto german = [](double hours) {
        std::string text = fmt::format("{:.2f} h", hours);
        // For example, 21.59 becomes "21.59 h" and then "21,59 h", as on the page.
        text[text.find('.')] = ',';
        return text;
    };
    EXPECT_NE(seen.at("zahlen").find("Soll " + german(kitchen->soll) + " · Ist " + german(kitchen->ist)),
              std::string::npos)
        << seen.at("zahlen");
    EXPECT_EQ(seen.at("zuVorher"), "false");
    EXPECT_EQ(seen.at("aufNachher"), "true");
    // Target and actual of 24001's MONT row, cast to two decimals and joined by a blank. The check
    // below builds the same shape from summary cells 3 and 4.
    const std::string storedMont = db.QueryValue(
        "SELECT CAST(ASSOLLSTD AS NUMERIC(9,2)) || ' ' || CAST(ASISTSTD AS NUMERIC(9,2)) FROM AUFSSTD "
        "WHERE ASOFNUMM = '24001' AND ASRMTAT = 'MONT'");
    const std::vector<std::string> summary = [&] {
        std::vector<std::string> cells;
        std::stringstream in(seen.at("summary"));
        for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
        return cells;
    }();
    ASSERT_GE(summary.size(), 5u) << seen.at("summary");
    EXPECT_EQ(summary[0], "MONT");
    EXPECT_EQ(fmt::format("{:.2f} {:.2f}", GermanNumber(summary[3]), GermanNumber(summary[4])), storedMont);
    // The two extra rows are the sources listed under the first record, as in the Herkunft test.
    EXPECT_EQ(seen.at("saetze"), std::to_string(KitchenRecordsUnderMont(db).size() + 2))
        << "four records and the two sources of the first";
    EXPECT_EQ(seen.at("zurueck"), "true");
    // The file name under auftrag/ that the overview links to for the odd number; the driver
    // followed it to read oddTitel.
    EXPECT_EQ(seen.at("oddHref"), "auftrag/o-_C3_9C_2F1_20_61.html");
    EXPECT_EQ(seen.at("oddTitel"), "Offert " + odd + " · Sonderfall");

    // Without script (the page with its script taken out): the whole table, no filters.
    std::string index = ReadFileText(folder.Dir() / "bericht/current/index.html");
    const std::size_t script = index.find("<script>");
    ASSERT_NE(script, std::string::npos);
    // Erases from <script> up to the end of </script> (9 characters), leaving a page that runs no
    // script.
    index.erase(script, index.find("</script>", script) + 9 - script);
    folder.WriteFile("bericht/current/ohne-skript.html", index);
    const std::string still =
        RunChromium({"--dump-dom", "file://" + (folder.Dir() / "bericht/current/ohne-skript.html").string()});
    EXPECT_EQ(BodyRows(SectionOf(still, R"(<section id="uebersicht">)")).size(), stored.size());
    // Without script the filter form keeps its hidden attribute, and every order's row stays
    // visible.
    EXPECT_NE(still.find(R"(<form class="filter" id="filter" hidden="">)"), std::string::npos);

    // The same through a web server serving the report folder, entered at the folder's page.
    {
        // The braces limit the server's lifetime, so it is stopped before the screenshots below.
        const WebServer server(folder.Dir() / "bericht");
        folder.WriteFile("bericht/fahrer-web.html",
                         std::string(driver).replace(driver.find("@START@"), 7, "index.html"));
        const std::string web =
            RunChromium({"--virtual-time-budget=10000", "--dump-dom", server.Url("fahrer-web.html")});
        // The whole map must match the file run, line for line.
        EXPECT_EQ(DriveSite(web), seen) << web.substr(0, 3000);
    }

    const fs::path pictures = fs::path(test::BinaryDir()) / "tests" / "report";
    // The overview and an order page with MONT opened are photographed into the build folder; only
    // the second picture's size is checked.
    RunChromium({"--hide-scrollbars", "--window-size=1280,1000",
                 "--screenshot=" + (pictures / "bericht-site-uebersicht.png").string(),
                 "file://" + (folder.Dir() / "bericht/current/index.html").string()});
    folder.WriteFile(
        "bericht/current/auftrag/offen.html",
        WithOpened(ReadFileText(folder.Dir() / "bericht/current/auftrag/o-24001.html"), "o-24001", {"MONT"}));
    RunChromium({"--hide-scrollbars", "--window-size=1280,1300",
                 "--screenshot=" + (pictures / "bericht-site-auftrag.png").string(),
                 "file://" + (folder.Dir() / "bericht/current/auftrag/offen.html").string()});
    EXPECT_GT(ReadFileText(pictures / "bericht-site-auftrag.png").size(), 20000u);
}

} // namespace
} // namespace sollist::report
