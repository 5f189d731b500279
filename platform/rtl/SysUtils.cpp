/*
 * Gives the upper layers a small toolkit: user interaction and program exit, locale-aware number
 * and date text, integer arithmetic and file names. Interaction goes through one shared hook
 * pointer, with a console object standing in while none is installed. Locale data comes from Qt,
 * is rewritten once into the toolkit's own date notation and 8-bit ANSI text, and is kept in a
 * settings structure that the formatting functions take as an argument. The pattern rewriter and
 * the date formatter must therefore agree on the same letters and quoting. The remaining helpers
 * keep no state and report bad input through their return value.
 */
#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/rtl/CodePage.h"

namespace platform {

// ------------------------------------------------------------------- hook

namespace {

// Without windows: messages go to the standard error, questions are answered
// "cancel", file dialogs are cancelled and Halt ends the process.
class TConsoleHook final : public TUserHook {
public:
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    // The answer is mrCancel even when the caller did not list it among the buttons, so callers
    // must be ready for it.
    TModalResult Ask(const std::string& text, TMsgDlgType, const std::vector<TModalResult>&) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return TModalResult::mrCancel;
    }
    std::optional<std::string> ChooseFile(const TFileDialogRequest&) override { return std::nullopt; }
    // std::exit runs static destructors but does not unwind the stack, so locals of the callers
    // are not destroyed.
    [[noreturn]] void Halt(int exitCode) override {
        std::fflush(nullptr);
        std::exit(exitCode);
    }
};

// A local static is built on first use, so messages work even while other static objects are still
// being constructed.
TConsoleHook& ConsoleHook() {
    static TConsoleHook hook;
    return hook;
}

// Not owned: whoever installs a hook must keep it alive until it is replaced. Null selects the
// console hook.
TUserHook* gHook = nullptr;

}  // namespace

TUserHook& UserHook() { return gHook ? *gHook : ConsoleHook(); }

// Returns null when the default was active, so passing the result back in restores the earlier
// state in either case.
TUserHook* SetUserHook(TUserHook* hook) {
    TUserHook* previous = gHook;
    gHook = hook;
    return previous;
}

void ShowMessage(const std::string& text) { UserHook().ShowMessage(text); }

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const std::vector<TModalResult>& buttons) {
    return UserHook().Ask(text, type, buttons);
}

TModalResult MessageBoxTitled(const std::string& title, const std::string& text,
                              const std::vector<TModalResult>& buttons) {
    // The console hook does not override AskTitled, so the base class drops the title and forwards
    // to Ask with mtCustom.
    return UserHook().AskTitled(title, text, buttons);
}

std::optional<std::string> ChooseFile(const TFileDialogRequest& request) { return UserHook().ChooseFile(request); }

// A hook may also leave by throwing, as EProgramHalt allows; the stack then unwinds to the catcher
// and the exit below is not reached.
void Halt(int exitCode) {
    UserHook().Halt(exitCode);
    std::exit(exitCode);  // a hook that returns still ends the program
}

// ------------------------------------------------------- format settings

namespace {

std::string ToAnsi(const QString& s) { return Utf8ToCp1252(s.toUtf8().toStdString()); }

// Turns a date/time pattern of the locale database into the toolkit's
// notation (m months, n minutes); the time zone is dropped.
std::string ConvertPattern(const QString& qtPattern) {
    const std::string p = qtPattern.toUtf8().toStdString();
    std::string out;
    size_t i = 0;
    // Measures the run of c starting at the current i, which is captured by reference. Called with
    // p[i] it gives at least 1, so the main loop always advances.
    auto run = [&](char c) {
        size_t n = 0;
        while (i + n < p.size() && p[i + n] == c) ++n;
        return n;
    };
    while (i < p.size()) {
        const char c = p[i];
        if (c == '\'') {
            const size_t close = p.find('\'', i + 1);
            const std::string lit = p.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            // Literals are requoted with double quotes because FirstSeparator skips only those; a
            // single quote would be taken for the separator. For example, d 'de' MMMM becomes d
            // "de" mmmm.
            if (!lit.empty()) out += "\"" + lit + "\"";
            i = close == std::string::npos ? p.size() : close + 1;
            continue;
        }
        const size_t n = run(c);
        switch (c) {
            case 'd': out += std::string(std::min<size_t>(n, 4), 'd'); break;
            // Case matters in the source pattern: M is months and m is minutes. The target writes
            // months as m, so minutes must become n; HH:mm turns into hh:nn.
            case 'M': out += std::string(std::min<size_t>(n, 4), 'm'); break;
            case 'y': out += n >= 3 ? "yyyy" : "yy"; break;
            case 'h': case 'H': out += n >= 2 ? "hh" : "h"; break;
            case 'm': out += n >= 2 ? "nn" : "n"; break;
            case 's': out += n >= 2 ? "ss" : "s"; break;
            case 'z': out += n >= 3 ? "zzz" : "z"; break;
            case 'A': case 'a':
                // The two-letter marker becomes the four-letter ampm. The continue goes to the
                // outer loop, skipping the i += n below, since i has already moved past both
                // letters.
                if (i + 1 < p.size() && (p[i + 1] == 'P' || p[i + 1] == 'p')) { out += "ampm"; i += 2; continue; }
                out += std::string(n, c);
                break;
            case 't': break;  // time zone: not part of our texts
            default: out += std::string(n, c); break;
        }
        i += n;
    }
    // Drop what the time zone leaves behind: " ()" and trailing blanks.
    for (const char* junk : {" ()", "()"}) {
        // A pattern such as HH:mm:ss (t) has become hh:nn:ss () by now. The longer form is tried
        // first so that the blank before the brackets goes too.
        const auto at = out.find(junk);
        if (at != std::string::npos) out.erase(at, std::strlen(junk));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Quoted literals of the locale's patterns may hold letters beyond ASCII.
    return Utf8ToCp1252(out);
}

// Finds the first character outside double quotes that is neither a letter nor a blank: dd-mm-yyyy
// gives '-'. A format without one gives the fallback.
char FirstSeparator(const std::string& format, char fallback) {
    bool inQuote = false;
    for (char c : format) {
        if (c == '"') inQuote = !inQuote;
        if (!inQuote && c != '"' && !std::isalpha(static_cast<unsigned char>(c)) && c != ' ') return c;
    }
    return fallback;
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale(const std::string& localeName) {
    const QLocale loc = localeName.empty() ? QLocale::system() : QLocale(QString::fromStdString(localeName));
    TFormatSettings fs;
    const std::string dec = ToAnsi(loc.decimalPoint());
    const std::string grp = ToAnsi(loc.groupSeparator());
    // The field holds one char, so a separator that does not convert to exactly one byte is
    // replaced.
    fs.DecimalSeparator = dec.size() == 1 ? dec[0] : '.';
    // The substitute is chosen against the decimal separator so that the two differ: ',' for
    // decimals gives '.', anything else gives ','.
    fs.ThousandSeparator = grp.size() == 1 ? grp[0] : (fs.DecimalSeparator == ',' ? '.' : ',');
    fs.ShortDateFormat = ConvertPattern(loc.dateFormat(QLocale::ShortFormat));
    fs.LongTimeFormat = ConvertPattern(loc.timeFormat(QLocale::LongFormat));
    // Needs the converted pattern from above, in which literals are already in double quotes.
    fs.DateSeparator = FirstSeparator(fs.ShortDateFormat, '/');
    fs.TimeSeparator = FirstSeparator(fs.LongTimeFormat, ':');
    fs.TimeAMString = ToAnsi(loc.amText());
    fs.TimePMString = ToAnsi(loc.pmText());
    return fs;
}

// Built on the first call and kept until the program ends, so a later change of the system locale
// is not noticed.
const TFormatSettings& DefaultFormatSettings() {
    static const TFormatSettings fs = TFormatSettings::FromLocale();
    return fs;
}

std::string FormatFixed(double value, int digits, const TFormatSettings& fs) {
    if (digits < 0) digits = 0;
    if (digits > 18) digits = 18;
    // Large enough for the widest double: a sign, 309 integer digits, the point and 18 decimals
    // make 329 characters.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", digits, value);
    std::string out = buf;
    for (char& c : out)
        if (c == '.') c = fs.DecimalSeparator;
    return out;
}

TDateTimeParts TDateTimeParts::Now() {
    // A single reading of the clock feeds all the fields, so date and time cannot come from
    // different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    TDateTimeParts t;
    t.year = now.date().year();
    t.month = now.date().month();
    t.day = now.date().day();
    t.hour = now.time().hour();
    t.minute = now.time().minute();
    t.second = now.time().second();
    t.millisecond = now.time().msec();
    return t;
}

std::string FormatDateTime(const std::string& format, const TDateTimeParts& t, const TFormatSettings& fs) {
    static const char* const kShortMonths[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                               "jul", "ago", "sep", "oct", "nov", "dic"};
    std::string out;
    auto num = [&](int v, int width) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        out += buf;
    };
    // Searched for ahead of the loop because the hour normally comes before the marker and must
    // already know which clock applies.
    const bool twelve = format.find("ampm") != std::string::npos;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '"' || c == '\'') {
            const size_t close = format.find(c, i + 1);
            // The closing quote must be the same character as the opening one, so the other kind
            // can appear inside. Without a closing quote, the rest of the format is copied as
            // text.
            out += format.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? format.size() : close + 1;
            continue;
        }
        // Must come before the letter runs, or the m's of ampm would be printed as months.
        if (format.compare(i, 4, "ampm") == 0) {
            out += t.hour < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 4;
            continue;
        }
        size_t n = 0;
        while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == lc) ++n;
        switch (lc) {
            case 'd': num(t.day, n >= 2 ? 2 : 1); break;
            case 'm':
                // Expects a month from 1 to 12; 12 picks index 11, "dic". The names are fixed and
                // do not follow fs.
                if (n >= 3) out += kShortMonths[(t.month - 1) % 12];
                else num(t.month, n >= 2 ? 2 : 1);
                break;
            case 'y': n >= 3 ? num(t.year, 4) : num(t.year % 100, 2); break;
            case 'h': {
                int h = t.hour;
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                if (twelve) h = h % 12 == 0 ? 12 : h % 12;
                num(h, n >= 2 ? 2 : 1);
                break;
            }
            case 'n': num(t.minute, n >= 2 ? 2 : 1); break;
            case 's': num(t.second, n >= 2 ? 2 : 1); break;
            case 'z': num(t.millisecond, n >= 3 ? 3 : 1); break;
            // Only '/' and ':' are swapped for the settings' separators; others, such as the '.'
            // in dd.mm.yy, reach the default case and are copied unchanged.
            case '/': out += std::string(n, fs.DateSeparator); break;
            case ':': out += std::string(n, fs.TimeSeparator); break;
            default: out += format.substr(i, n); break;
        }
        i += n;
    }
    return out;
}

std::string DateTimeToStr(const TDateTimeParts& t, const TFormatSettings& fs) {
    // With the default field values of both structures this gives "30/12/1899 00:00:00".
    return FormatDateTime(fs.ShortDateFormat, t, fs) + " " + FormatDateTime(fs.LongTimeFormat, t, fs);
}

// -------------------------------------------------------------- numbers

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t divisor = c;
    const bool negative = (product < 0) != (divisor < 0);
    // Works on magnitudes, so one rounding rule serves both signs. The product is at most 2^62 in
    // size, so negating it cannot overflow.
    const uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    const uint64_t d = divisor < 0 ? static_cast<uint64_t>(-divisor) : static_cast<uint64_t>(divisor);
    // For 7 * 1 / 2 this is (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
    const uint64_t q = (p + d / 2) / d;  // halves away from zero
    // A negative result may reach 2147483648, one more than a positive one, because the 32-bit
    // range is lopsided.
    if (q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1u : 0u)) return -1;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The value must be finite and fit 64
// bits, as the cast is undefined otherwise.
int64_t RoundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

std::optional<int32_t> TryStrToInt(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // Lets 2147483648 through because a minus sign may still make it valid; the check after
        // the loop rejects it when positive. Stopping here also keeps v from overflowing on long
        // digit strings.
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return std::nullopt;
    return static_cast<int32_t>(v);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// ------------------------------------------------------------- file names

bool FileExists(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
    // Any failure of stat reads as false.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExtractFilePath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // Keeping the slash means that this result followed by ExtractFileName gives back the original
    // path.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/a.b/c" with ".txt" becomes
    // "/a.b/c.txt". Otherwise only the last extension is replaced, so "x.tar.gz" becomes
    // "x.tar.txt".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

std::string GetCurrentDir() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        // ERANGE means the buffer was too small, so it is doubled and tried again; any other
        // error, or a buffer already past 1 MiB, falls back to ".".
        if (errno != ERANGE || buf.size() > (1u << 20)) return ".";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::string ParamStr0() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    // readlink does not terminate the text with a zero, so the length must come from n.
    return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace platform
