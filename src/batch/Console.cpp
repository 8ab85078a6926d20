/*
 * Parses the command line the entries share and prints their console lines. WalkArguments steps
 * through argv: TakeCommon stores the four shared options in TCommonOptions, and each listed
 * option of the entry goes, with the argument after it, to the entry's callback. ParseWhole and
 * ParseJobs check numeric values. BeginEntry comes first in an entry: it reopens closed standard
 * descriptors, line-buffers stdout, runs the parse and answers --help and --version. PrintLine,
 * OneLine and ErrorLine make each message a single flushed line.
 */
#include "batch/Console.h"

#include "common/Errors.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <thread>

namespace sollist::batch {

namespace {

bool Among(std::initializer_list<std::string_view> options, std::string_view option) {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// An order number as the database compares it: without trailing blanks. Every use of the
// number (the run, the explanation, the report) then finds the same order.
std::string OrderNumber(const std::string& value) {
    // Only blanks are cut, so "A12  " becomes "A12". A value of blanks alone has no last non-blank
    // and is refused like a missing value.
    const std::size_t end = value.find_last_not_of(' ');
    if (end == std::string::npos)
        throw TUsageError{"--order braucht einen Wert"};
    return value.substr(0, end + 1);
}

// The shared options; false for any other.
bool TakeCommon(TCommonOptions& common, std::string_view option, const std::string& value) {
    // The flags ignore value, which is empty for them. A repeated --order number is kept once, so
    // "--order A1 --order 'A1 '" lists A1 a single time.
    if (option == "--help" || option == "-h")
        common.Help = true;
    else if (option == "--version")
        common.Version = true;
    else if (option == "--herkunft")
        common.Herkunft = true;
    else if (option != "--order")
        return false;
    else if (const std::string number = OrderNumber(value);
             std::find(common.Orders.begin(), common.Orders.end(), number) == common.Orders.end())
        common.Orders.push_back(number);
    return true;
}

} // namespace

void WalkArguments(int argc, char** argv, TCommonOptions& common, std::initializer_list<std::string_view> own,
                   const std::function<void(std::string_view option, const std::string& value)>& take) {
    // Flags take no value; every other option consumes argv[i+1] by advancing i, so a value is
    // never read as the next option.
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool flag = Among({"--help", "-h", "--version", "--herkunft"}, option);
        if (!flag && option != "--order" && !Among(own, option))
            throw TUsageError{"unbekannte Option '" + std::string(option) + "'"};
        // Only an empty argument counts as missing: a value starting with '-' is still taken as
        // the value.
        if (!flag && (i + 1 >= argc || argv[i + 1][0] == '\0'))
            throw TUsageError{std::string(option) + " braucht einen Wert"};
        const std::string value = flag ? std::string() : std::string(argv[++i]);
        if (!TakeCommon(common, option, value))
            take(option, value);
    }
}

unsigned ParseWhole(std::string_view option, std::string_view text, const char* unit, unsigned max) {
    unsigned value = 0;
    // from_chars stops at the first non-digit, so the end check refuses trailing text such as
    // "4x". A too-large number gives an error code, and "70" with max 64 fails value > max.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
        throw TUsageError{
            fmt::format("{} braucht eine ganze Zahl von {} (0 bis {}), nicht '{}'", option, unit, max, text)};
    return value;
}

unsigned ParseJobs(std::string_view option, std::string_view text) {
    const unsigned jobs = ParseWhole(option, text, "Verbindungen", kMaxJobs);
    // hardware_concurrency may return 0 when the count is unknown; max keeps at least one worker.
    return jobs != 0 ? jobs : std::max(1U, std::thread::hardware_concurrency());
}

std::optional<int> BeginEntry(std::string_view program, std::string_view usage, std::string_view version,
                              const std::function<const TCommonOptions&()>& parse) {
    // Done before any file is opened, so descriptors 0 to 2 cannot be handed out to anything else.
    OpenStandardDescriptors();
    // Line-buffered, so progress and formula error lines appear as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // Only TUsageError is caught; any other exception from parse leaves the entry.
    try {
        const TCommonOptions& options = parse();
        // With both flags given, help wins over version.
        if (options.Help || options.Version)
            return PrintText(options.Help ? usage : version);
    } catch (const TUsageError& error) {
        return ReportUsageError(program, error, usage);
    }
    return std::nullopt;
}

int ReportUsageError(std::string_view program, const TUsageError& error, std::string_view usage) {
    std::cerr << program << ": " << error.message << "\n" << usage;
    return kExitUsage;
}

int PrintText(std::string_view text) {
    std::cout << text;
    std::cout.flush();
    return std::cout ? 0 : kExitError;
}

void OpenStandardDescriptors() {
    // F_GETFD failing with EBADF means the descriptor is closed. The descriptors below fd are
    // already open at this point, so open returns fd itself.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY); // the lowest free: fd
}

void PrintLine(const std::string& line) {
    // The explicit flush sends the line out at once, whatever buffering stdout has.
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string OneLine(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    std::string line;
    line.reserve(message.size());
    // Trailing line ends were dropped first, so "x\r\n" gives "x" rather than "x  ". Bytes from
    // 0x80 up pass unchanged, so UTF-8 text stays readable. For example, "a\nb" followed by ESC
    // becomes "a b\x1b".
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r' || c == '\t')
            line += ' ';
        else if (byte < 0x20 || byte == 0x7F)
            line += fmt::format("\\x{:02x}", byte);
        else
            line += c;
    }
    return line;
}

const char* KindOf(const std::exception& error) {
    // Only the program's own exception type has a kind() to report.
    const auto* own = dynamic_cast<const sollist::Exception*>(&error);
    return own != nullptr ? own->kind() : "Exception";
}

std::string ErrorLine(const std::exception& error) {
    return std::string(KindOf(error)) + ": " + OneLine(error.what());
}

std::string ConnectionFailedLine(const std::string& database, const std::string& message) {
    return "Kann keine Serververbindung herstellen. (" + database + "): " + OneLine(message);
}

} // namespace sollist::batch
