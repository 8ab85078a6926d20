/*
 * Produces the report as a static site: an index with overview, filter bar and sorting script, one
 * page per order under auftrag/, and a CSV. TSiteWriter's constructor creates a fresh site folder
 * named by time and process, and WriteOrderPage fills it. Finish writes the CSV and index, flushes
 * the tree, swaps the "current" link over in one rename, and deletes other sites. A writer
 * destroyed before the link is in place removes its own folder, so "current" never points at a
 * half-written site.
 */
#include "report/Site.h"

#include "common/Errors.h"
#include "common/Files.h"
#include "db/Value.h"
#include "report/Course.h"
#include "report/CourseChart.h"
#include "report/Csv.h"
#include "report/Format.h"
#include "report/Html.h"
#include "report/HtmlParts.h"

#include <fmt/format.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <iterator>
#include <set>

namespace sollist::report {

namespace fs = std::filesystem;

namespace {

using Out = std::back_insert_iterator<std::string>;

// The same name is used in every site folder, and the index links to it relatively.
constexpr std::string_view kCsvName = "sollist-bericht.csv";
// Marks site folders; Finish deletes every directory beside the new site whose name starts with
// it.
constexpr std::string_view kSitePrefix = "bericht-";

// The filter bar is hidden in print.
constexpr std::string_view kSiteStyle = R"(
form.filter{display:flex;flex-wrap:wrap;gap:.4em 1em;align-items:center;margin:.4em 0 .6em;padding:.4em .6em;background:#eef1f4}
form.filter[hidden]{display:none}
form.filter label{white-space:nowrap}
form.filter output{color:#56606b}
th[data-sort]{cursor:pointer}
th[aria-sort=ascending]::after{content:" ▴"}th[aria-sort=descending]::after{content:" ▾"}
p.datei{margin:.6em 0}
@media print{form.filter{display:none}}
)";

// Filters, search and sorting of the overview. The rows stay in the page as written, so that
// without script the whole table shows; the script hides, orders and refills the blocks of 60.
// Cells without a value ("ohne Soll", no day) sort last either way.
constexpr std::string_view kSiteScript = R"(<script>
(function(){
var form=document.getElementById('filter');if(!form)return;
var bodies=[].slice.call(document.querySelectorAll('#uebersicht tbody'));
var rows=[];bodies.forEach(function(b){rows=rows.concat([].slice.call(b.rows));});
var count=form.querySelector('output'),col=-1,dir=1,kind='t';
function key(tr){var t=tr.cells[col].textContent;
if(kind=='n'){var v=parseFloat(t.replace(/\u2212/g,'-').replace(/[^0-9,+-]/g,'').replace(',','.'));return isNaN(v)?null:v;}
if(kind=='d'){var m=/(\d\d)\.(\d\d)\.(\d{4})/.exec(t);return m?m[3]+m[2]+m[1]:null;}
return t.toLowerCase();}
function has(list,v){return ('|'+list+'|').indexOf('|'+v+'|')>=0;}
function update(){
var e=form.elements,z=e.z.value,t=e.t.value,k=e.k.value,q=e.q.value.trim().toLowerCase();
var list=rows.filter(function(tr){var d=tr.dataset;
return (!z||has(d.f,z))&&(!t||has(d.t,t))&&(!k||has(d.k,k))&&(!q||tr.textContent.toLowerCase().indexOf(q)>=0);});
if(col>=0){var keyed=list.map(function(tr,i){return [key(tr),i,tr];});
keyed.sort(function(a,b){if((a[0]===null)!=(b[0]===null))return a[0]===null?1:-1;
return a[0]<b[0]?-dir:a[0]>b[0]?dir:a[1]-b[1];});
list=keyed.map(function(x){return x[2];});}
bodies.forEach(function(b,i){var part=list.slice(i*60,i*60+60);
while(b.firstChild)b.removeChild(b.firstChild);
part.forEach(function(tr){b.appendChild(tr);});
b.parentNode.parentNode.hidden=!part.length&&i<bodies.length-1;});
count.value=list.length+' von '+rows.length+' Aufträgen';}
form.hidden=false;
form.addEventListener('input',update);form.addEventListener('change',update);
form.addEventListener('submit',function(ev){ev.preventDefault();});
document.addEventListener('click',function(ev){var th=ev.target.closest('#uebersicht th[data-sort]');if(!th)return;
var i=th.cellIndex;dir=i==col?-dir:1;col=i;kind=th.dataset.sort;
document.querySelectorAll('#uebersicht th[data-sort]').forEach(function(h){
if(h.cellIndex==col)h.setAttribute('aria-sort',dir>0?'ascending':'descending');else h.removeAttribute('aria-sort');});
update();});
update();
})();
</script>
)";

// What a row is filtered by, as tokens: over its target, newly over this or last week, without a
// target, closed.
struct TFilter {
    // Written into a row's data-f attribute and used as the select's option value; the script
    // matches it between "|" separators.
    std::string_view Token;
    std::string_view Label;
    // A plain function pointer lets kFilters be constexpr. The date arguments are day numbers, as
    // the seven-day step in "neu1" shows.
    bool (*Applies)(const TOrderHours& order, double today);
};

// A row can carry several tokens at once, e.g. "neu0" and also "ueber" if Overrun holds for its
// difference. "neu1" compares the Monday of the overrun's week with the Monday seven days before
// this week's.
constexpr TFilter kFilters[] = {
    {"ueber", "über Soll", [](const TOrderHours& o, double) { return Overrun(o.Differenz()); }},
    {"neu0", "neu über Soll diese Woche",
     [](const TOrderHours& o, double today) {
         return o.OverSince > 0 && MondayOf(o.OverSince) == MondayOf(today);
     }},
    {"neu1", "neu über Soll letzte Woche",
     [](const TOrderHours& o, double today) {
         return o.OverSince > 0 && MondayOf(o.OverSince) == MondayOf(today) - 7;
     }},
    {"ohne", "ohne Soll", [](const TOrderHours& o, double) { return !HasTarget(o.Soll); }},
    {"abg", "abgeschlossen", [](const TOrderHours& o, double) { return o.Abgeschlossen > 0; }},
};

// Drops the time of day, so week comparisons use the day the report was written.
double TodayOf(const TReport& report) { return std::floor(report.WrittenAt); }

void AppendAttribute(std::string& out, std::string_view name, const std::string& value) {
    fmt::format_to(Out(out), R"( {}="{}")", name, HtmlEscape(value));
}

// Values joined by "|", as the script looks them up.
std::string Joined(const std::set<std::string>& values) {
    // std::set gives each value once, sorted. The script's has() wraps the list in "|", so "neu0"
    // never matches part of another token.
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty())
            text += '|';
        text += value;
    }
    return text;
}

// Each row gets its filter tokens, activity numbers and cost centres; the script checks them
// against the selects z, t and k.
void AppendRowAttributes(std::string& out, const TOrderHours& order, double today) {
    std::set<std::string> tokens, activities, costCentres;
    for (const TFilter& filter : kFilters)
        if (filter.Applies(order, today))
            tokens.emplace(filter.Token);
    for (const TActivityHours& row : order.Activities) {
        activities.insert(row.RmTat);
        costCentres.insert(row.KoNumm);
    }
    AppendAttribute(out, "data-f", Joined(tokens));
    AppendAttribute(out, "data-t", Joined(activities));
    AppendAttribute(out, "data-k", Joined(costCentres));
}

void AppendOptions(std::string& out, const std::set<std::pair<std::string, std::string>>& values) {
    for (const auto& [value, label] : values)
        fmt::format_to(Out(out), R"(<option value="{}">{}</option>)", HtmlEscape(value), HtmlEscape(label));
}

// The filter bar, hidden until the script shows it.
void AppendFilters(std::string& out, const TReport& report) {
    // Activities come from the report-wide totals, labelled with number and name. Cost centres
    // come from every order's rows and serve as both value and label. The select names z, t, k and
    // q must match what the script reads from form.elements.
    out +=
        R"(<form class="filter" id="filter" hidden><label>Zeige <select name="z"><option value="">alle</option>)";
    for (const TFilter& filter : kFilters)
        fmt::format_to(Out(out), R"(<option value="{}">{}</option>)", filter.Token, filter.Label);
    std::set<std::pair<std::string, std::string>> activities, costCentres;
    for (const TActivityTotal& activity : report.Activities)
        activities.emplace(activity.RmTat,
                           activity.Name.empty() ? activity.RmTat : activity.RmTat + " " + activity.Name);
    for (const TOrderHours& order : report.Orders)
        for (const TActivityHours& row : order.Activities) costCentres.emplace(row.KoNumm, row.KoNumm);
    out += R"(</select></label> <label>Tätigkeit <select name="t"><option value="">alle</option>)";
    AppendOptions(out, activities);
    out += R"(</select></label> <label>Kostenstelle <select name="k"><option value="">alle</option>)";
    AppendOptions(out, costCentres);
    out +=
        R"(</select></label> <label>Suche <input type="search" name="q" size="18"></label> <output></output></form>)"
        "\n";
}

} // namespace

std::string SiteIndex(const TReport& report) {
    std::string out;
    // The capacity guess only saves reallocations.
    out.reserve(16384 + report.Orders.size() * 1536);
    AppendPageStart(out, report, "Soll-Ist-Bericht", false, kSiteStyle);
    AppendHeader(out, report);
    fmt::format_to(Out(out),
                   R"(<p class="datei">Die Zahlen als Tabelle: <a href="{}">{}</a></p>)"
                   "\n",
                   kCsvName, kCsvName);
    // With no orders the page ends here, without filters or script.
    if (report.Orders.empty()) {
        out += R"(<section id="uebersicht">)"
               "\n<h2>Offene Aufträge</h2>\n<p class=\"leer\">";
        out += report.Selected ? "Keine der gewählten Offerten ist offen." : "Keine offenen Aufträge.";
        out += "</p>\n</section>\n</body>\n</html>\n";
        return out;
    }
    const double today = TodayOf(report);
    // The lambdas capture report and today by reference and are called only while AppendOverview
    // runs.
    TOverviewOptions options{
        .Site = true,
        .Filters = [&](std::string& page) { AppendFilters(page, report); },
        .RowAttributes = [&](std::string& page,
                             const TOrderHours& order) { AppendRowAttributes(page, order, today); }};
    AppendOverview(out, report, options);
    AppendActivities(out, report);
    out += kSiteScript;
    out += "</body>\n</html>\n";
    return out;
}

namespace {

// The parts of an order's page, in their order: a new part is one entry here.
constexpr void (*kOrderPageParts[])(std::string&, const TReport&, const TOrderHours&) = {
    [](std::string& out, const TReport& report, const TOrderHours&) {
        // Order pages sit one level down in auftrag/, so the link back goes through "../".
        out += R"(<header><p class="zurueck"><a href="../index.html">← Übersicht</a></p>)";
        if (!report.Firma.empty())
            fmt::format_to(Out(out), R"(<p class="firma">{}</p>)", HtmlEscape(report.Firma));
        fmt::format_to(Out(out), "<p class=\"hinweis\">Soll-Ist-Bericht vom {}</p></header>\n",
                       FormatDateTime(report.WrittenAt));
    },
    [](std::string& out, const TReport&, const TOrderHours&) { AppendCourseLegend(out); },
    [](std::string& out, const TReport&, const TOrderHours& order) {
        AppendOrderDetail(out, {order, "../index.html", true});
    },
};

} // namespace

std::string SiteOrderPage(const TReport& report, const TOrderHours& order) {
    std::string out;
    // Room for the order's prebuilt explanation HTML on top of the page frame.
    out.reserve(8192 + order.HerkunftHtml.size());
    AppendPageStart(out, report, "Offert " + order.OfNumm, true, kSiteStyle);
    for (const auto part : kOrderPageParts) part(out, report, order);
    out += "</body>\n</html>\n";
    return out;
}

namespace {

// "bericht-2026-12-11-0615-<pid>": sorts by time, distinct per process.
std::string SiteFolderName(const TReport& report) {
    // The date part gives year, month and day. The fraction of the day times 1440 gives minutes:
    // 0.2604 gives 375, written "0615". The process id keeps two runs in the same minute apart.
    int year = 0, month = 0, day = 0;
    db::DecodeDate(report.WrittenAt, year, month, day);
    const int minutes =
        static_cast<int>(std::lround((report.WrittenAt - std::floor(report.WrittenAt)) * 1440));
    return fmt::format("{}{:04}-{:02}-{:02}-{:02}{:02}-{}", kSitePrefix, year, month, day, minutes / 60,
                       minutes % 60, ::getpid());
}

[[noreturn]] void CannotWrite(const fs::path& path, const std::error_code& error) {
    sollist::ThrowCannotWrite(path.string(), error.value());
}

// The page at the folder's top, for those who open the folder: it leads to the current site.
constexpr std::string_view kEntryPage =
    "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"refresh\" content=\"0; url=current/index.html\">\n<title>Soll-Ist-Bericht</title>\n"
    "</head>\n<body>\n<p><a href=\"current/index.html\">Zum Soll-Ist-Bericht</a></p>\n</body>\n</html>\n";

} // namespace

// Creates the parent folders, then the site folder, then its auftrag subfolder. The subfolder is
// tried only if the site folder succeeded, and any failure throws with the folder's path.
TSiteWriter::TSiteWriter(fs::path folder, const TReport& report) : FFolder(std::move(folder)) {
    std::error_code error;
    fs::create_directories(FFolder, error);
    if (error)
        CannotWrite(FFolder, error);
    FSite = FFolder / SiteFolderName(report);
    fs::create_directory(FSite, error);
    if (!error)
        fs::create_directory(FSite / "auftrag", error);
    if (error)
        CannotWrite(FSite, error);
}

// An unfinished writer, e.g. one left by an exception while pages were written, deletes its site
// folder. Removal errors are ignored because a destructor cannot report them.
TSiteWriter::~TSiteWriter() {
    if (FFinished)
        return;
    std::error_code ignored;
    fs::remove_all(FSite, ignored);
}

// The new site's folder is this writer's alone until Finish links it: its files are written
// straight, and flushed to the disk together before the link.
void TSiteWriter::Write(const fs::path& path, const std::string& content) {
    // Any write error throws, which leaves the writer unfinished and its folder to the destructor.
    if (const std::error_code error = WriteNewFile(path, content))
        CannotWrite(path, error);
}

void TSiteWriter::WriteOrderPage(const TReport& report, const TOrderHours& order) {
    Write(FSite / "auftrag" / OrderPageName(order.OfNumm), SiteOrderPage(report, order));
}

void TSiteWriter::Finish(const TReport& report) {
    // CSV and index come last, so the site is complete before SyncFolderTree flushes it and the
    // link is swapped.
    Write(FSite / std::string(kCsvName), CsvReport(report));
    Write(FSite / "index.html", SiteIndex(report));
    if (const std::error_code error = SyncFolderTree(FSite))
        CannotWrite(FSite, error);
    // The new link beside the old one, renamed over it: one step for every reader.
    const fs::path link = FFolder / ("current." + std::to_string(::getpid()) + ".neu");
    std::error_code error;
    // Removes a temporary link left by an earlier run with the same process id, since creating the
    // link over it would fail.
    fs::remove(link, error);
    // The target is the site folder's bare name, so the relative link resolves within FFolder.
    fs::create_directory_symlink(FSite.filename(), link, error);
    if (!error)
        fs::rename(link, FFolder / "current", error);
    // The temporary link is removed before throwing; "current" still points where it did, because
    // the rename has not taken place.
    if (error) {
        std::error_code ignored;
        fs::remove(link, ignored);
        CannotWrite(FFolder / "current", error);
    }
    // Set only once "current" points here, so from now on the destructor keeps the site even if a
    // later step throws.
    FFinished = true;
    if (const std::error_code entry = ReplaceFile(FFolder / "index.html", kEntryPage))
        CannotWrite(FFolder / "index.html", entry);
    // Older sites, and those of reports that stopped half way.
    for (const fs::directory_entry& entry : fs::directory_iterator(FFolder, error)) {
        const std::string name = entry.path().filename().string();
        // Every other "bericht-" directory is removed, whatever its age; "current" and the entry
        // page do not carry the prefix.
        if (name.rfind(kSitePrefix, 0) == 0 && entry.path() != FSite && entry.is_directory(error)) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
}

} // namespace sollist::report
