// Runtime core: string lists, streams, numbers, locale formats, INI files,
// Windows-1252 and the writes that must never leave a file half-written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Declare it before any stream on its files: locals are destroyed in reverse order, so the streams
// close before the directory is removed.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/quorva-rtl-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value; after a
// failed read the test goes on with whatever the string holds.
std::string Slurp(const std::string& path) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(path, s));
    return s;
}

}  // namespace

TEST(StringList, SplitsOnEveryLineEndAndJoinsWithCrLf) {
    struct Case { std::string text; std::vector<std::string> lines; };
    // A line end closes a line and does not open another, so "a\r\nb\r\n" has two lines and empty
    // text has none. CR followed by LF counts once: in "x\r\r\n" the first CR ends "x", and the CR
    // LF pair then ends an empty line.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"\r\n", {""}},
        {"x\r\r\n", {"x", ""}},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetText(c.text);
        ASSERT_EQ(std::vector<std::string>(list.begin(), list.end()), c.lines) << c.text;
    }
    TStringList list{"uno", "", "tres"};
    // Text() puts CR LF after the last line too, so a list survives the trip through Text() and
    // SetText().
    EXPECT_EQ(list.Text(), "uno\r\n\r\ntres\r\n");
    EXPECT_EQ(list.IndexOf("tres"), 2);
    EXPECT_EQ(list.IndexOf("Tres"), -1);
}

TEST(StringList, FileRoundTripKeepsBytes) {
    TempDir dir;
    // The bytes BF, E9 and F1 are Windows-1252 letters and not valid UTF-8 here, so any conversion
    // on the way to or from the disk would show up as a difference.
    TStringList list{"a. \xBF" "Qu\xE9 edad tienes?", ">16-24 a\xF1os", std::string(40, '*')};
    list.SaveToFile(dir / "h.txt");
    EXPECT_EQ(Slurp(dir / "h.txt"), list.Text());
    TStringList back;
    back.LoadFromFile(dir / "h.txt");
    EXPECT_EQ(back, list);
    EXPECT_THROW(back.LoadFromFile(dir / "missing.txt"), EFOpenError);
}

TEST(MemoryStream, GrowsWithZeroesAndRefusesBadPositions) {
    TMemoryStream m;
    m.WriteString("abc");
    m.SetPosition(6);
    m.WriteString("z");
    // Position 6 lies three bytes past the end, which is allowed; the next write fills bytes 3 to
    // 5 with zeroes. The length 7 is given because the literal would otherwise end at its first
    // zero byte.
    EXPECT_EQ(m.AsString(), std::string("abc\0\0\0z", 7));
    m.SetSize(9);
    EXPECT_EQ(m.AsString().substr(7), std::string(2, '\0'));
    EXPECT_THROW(m.SetSize(-1), EStreamError);
    EXPECT_THROW(m.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
    m.SetPosition(7);
    char buf[4];
    // Read answers a short count at the end, here 2 of 4, while ReadBuffer below treats a short
    // count as an error.
    EXPECT_EQ(m.Read(buf, 4), 2);
    m.SetPosition(8);
    EXPECT_THROW(m.ReadBuffer(buf, 2), EReadError);
    EXPECT_EQ(m.Remaining(), 0);  // the short read consumed what there was
}

TEST(FileStream, ReadsWritesAndReportsMissingFiles) {
    TempDir dir;
    {
        // The inner block destroys the writing stream, so the file is closed before it is opened
        // again for reading.
        TFileStream f(dir / "s.bin", TFileMode::fmCreate);
        f.WriteString("hola mundo");
        EXPECT_EQ(f.Size(), 10);
    }
    TFileStream f(dir / "s.bin", TFileMode::fmOpenRead);
    f.Seek(5, TSeekOrigin::soBeginning);
    char buf[5];
    f.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "mundo");
    EXPECT_THROW(TFileStream(dir / "none", TFileMode::fmOpenRead), EFOpenError);
}

TEST(Numbers, MulDivRoundsHalvesAwayFromZero) {
    struct Case { int32_t a, b, c, r; };
    // A zero divisor and a result outside 32 bits both answer -1, which a caller cannot tell from
    // a true result of -1. The smallest integer is written as -2147483647 - 1 because 2147483648
    // itself does not fit an int.
    const Case cases[] = {
        {10, 3, 4, 8},      // 7.5 -> 8
        {-10, 3, 4, -8},    // -7.5 -> -8
        {10, -3, -4, 8},
        {5, 1, 2, 3},       // 2.5 -> 3 (not to even)
        {7, 1, 2, 4},
        {1, 1, 3, 0},
        {96, 1440, 96, 1440},
        {2000000000, 2, 4, 1000000000},  // the product needs 64 bits
        {1, 1, 0, -1},
        {2147483647, 2, 1, -1},          // does not fit
        {-2147483647 - 1, 1, 1, -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
    // Unlike MulDiv, a tie here goes to the even neighbour: 2.5 gives 2 where MulDiv gives 3. The
    // slightest excess over the half, as in 2.5000001, rounds up as usual.
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.5000001), 3);
}

TEST(Numbers, StrToIntAcceptsOnlyWholeIntegers) {
    // The whole text has to be the number: a leading blank, a trailing letter or a lone sign gives
    // no value, and so does a number one past either end of the range, such as 2147483648.
    const std::map<std::string, std::optional<int32_t>> cases = {
        {"0", 0}, {"10", 10}, {"-7", -7}, {"+3", 3}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"2147483648", std::nullopt}, {"", std::nullopt},
        {"-", std::nullopt}, {"1a", std::nullopt}, {" 1", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(TryStrToInt(text), want) << text;
}

TEST(FormatSettings, FollowTheLocale) {
    const auto es = TFormatSettings::FromLocale("es_ES");
    EXPECT_EQ(es.DecimalSeparator, ',');
    EXPECT_EQ(FormatFixed(21.5, 2, es), "21,50");
    // One decimal is left of -0.125; -0.1 is nearer than -0.2, so this case does not depend on how
    // ties are rounded.
    EXPECT_EQ(FormatFixed(-0.125, 1, es), "-0,1");
    // The parts run year, month, day, hour, minute, second, and then one more that these formats
    // do not print.
    const TDateTimeParts t{2026, 3, 7, 9, 5, 4, 0};
    const std::string esText = DateTimeToStr(t, es);
    // Day before month, a blank, 24-hour time with seconds.
    EXPECT_EQ(esText.substr(0, 4), "7/3/") << esText;
    EXPECT_NE(esText.find(" 9:05:04"), std::string::npos) << esText;

    const auto c = TFormatSettings::FromLocale("C");
    EXPECT_EQ(c.DecimalSeparator, '.');
    EXPECT_EQ(FormatFixed(21.5, 2, c), "21.50");
    const std::string cText = DateTimeToStr(t, c);
    EXPECT_NE(cText.find("2026"), std::string::npos) << cText;
    EXPECT_NE(cText.find("09:05:04"), std::string::npos) << cText;

    const auto us = TFormatSettings::FromLocale("en_US");
    // Hour 15 is 3 on a 12-hour clock. Searching for the time alone leaves the date layout and the
    // day-half marker open.
    EXPECT_NE(DateTimeToStr(TDateTimeParts{2026, 3, 7, 15, 5, 4, 0}, us).find("3:05:04"), std::string::npos);
}

TEST(FormatSettings, FormatDateTimeNotation) {
    TFormatSettings fs;
    fs.DateSeparator = '-';
    const TDateTimeParts t{2026, 12, 1, 23, 7, 9, 45};
    // The slash in the pattern stands for DateSeparator, so a dash comes out. Minutes are "nn"
    // because "mm" is the month.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", t, fs), "01-12-2026 23:07:09");
    // Single letters drop the leading zero, so day 1 and minute 7 print as one digit.
    EXPECT_EQ(FormatDateTime("d/m/yy h:n", t, fs), "1-12-26 23:7");
    // Text in double quotes is copied as it stands; without the quotes its h, y and s would be
    // read as fields.
    EXPECT_EQ(FormatDateTime("\"hoy es\" d", t, fs), "hoy es 1");
}

TEST(IniFile, FindsKeysLikeThePrivateProfileRules) {
    TempDir dir;
    const std::string path = dir / "cfg.INI";
    // The file repeats both a key and a section. Names match without regard to case, the first
    // Archivo wins over the later one, and blanks and quotes around a value are dropped.
    ASSERT_TRUE(AtomicReplaceFile(path,
        "; comentario\r\n"
        "[Otros]\r\nArchivo=otro.txt\r\n"
        "[ARCHIVOS]\r\n  archivo = \"Datos 2026.cif\"  \r\nNumero=42\r\nHex=0x10\r\nMal=4x\r\nArchivo=segundo.txt\r\n"
        "[archivos]\r\nExtra=1\r\n"));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Archivos", "Archivo", "Respuestas.txt"), "Datos 2026.cif");
    EXPECT_EQ(ini.ReadString("Archivos", "Nada", "Respuestas.txt"), "Respuestas.txt");
    EXPECT_EQ(ini.ReadString("Nada", "Archivo", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("archivos", "NUMERO", 0), 42);
    EXPECT_EQ(ini.ReadInteger("Archivos", "Hex", 0), 16);
    // "4x" is not a whole number, so the caller's default 7 comes back and not the leading 4.
    EXPECT_EQ(ini.ReadInteger("Archivos", "Mal", 7), 7);
    EXPECT_TRUE(ini.SectionExists("otros"));
    // A missing file is no error for reading: the object is built and answers with defaults.
    EXPECT_EQ(TIniFile(dir / "absent.ini").ReadString("Archivos", "Archivo", "Respuestas.txt"), "Respuestas.txt");

    // The same object reads the new values back below, so a write must also reach what later reads
    // see. The second write has to create its section first.
    ASSERT_TRUE(ini.WriteString("Archivos", "Numero", "43"));
    ASSERT_TRUE(ini.WriteString("Nueva", "Clave", "v"));
    EXPECT_EQ(ini.ReadInteger("Archivos", "Numero", 0), 43);
    EXPECT_EQ(ini.ReadString("nueva", "clave", ""), "v");
    EXPECT_EQ(ini.ReadString("Otros", "Archivo", ""), "otro.txt");
}

TEST(CodePage1252, RoundTripsEveryDefinedByte) {
    // Windows-1252 leaves five byte values unassigned, 0x81 and 0x9D among them. They have to
    // round-trip too, so they map to the control character of the same number.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << b;
        EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(one)), one) << b;
    }
    EXPECT_EQ(Cp1252ToUtf8("\x80\xF1\xBF"), "€ñ¿");
    // The three UTF-8 bytes of the Chinese character become a single question mark, and so does
    // the cut-off lead byte C3 at the end.
    EXPECT_EQ(Utf8ToCp1252("línea 中 \xC3"), "l\xEDnea ? ?");
    // The clef lies above U+FFFF, so in UTF-16 it takes a surrogate pair that has to be joined
    // again. Half a pair on its own, as in the next check, turns into U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("año 𝄞")), "año 𝄞");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(CodePage1252, CharactersOutsideThePageBecomeQuestionMarks) {
    // Every code point below U+2200 answers its own byte or '?', never a
    // neighbour's: the C1 controls that 0x80-0x9F stand in for are not on the page.
    for (char32_t cp = 0; cp < 0x2200; ++cp) {
        const char b = Cp1252FromUnicode(cp);
        // A question mark is taken as a refusal and passes, so this loop catches wrong bytes but
        // not characters refused by mistake; the round trip of all 256 bytes covers those.
        if (b == '?' && cp != U'?') continue;
        EXPECT_EQ(Cp1252ToUnicode(static_cast<unsigned char>(b)), cp) << std::hex << static_cast<unsigned>(cp);
    }
    // Some of these sit right beside characters of the page: U+20AD follows the euro sign and
    // U+2015 the em dash. U+0080 and U+009F are refused because bytes 0x80 and 0x9F mean other
    // characters.
    for (char32_t cp : {U'\x80', U'\x9F', U'\x100', U'\x2015', U'\x20AD', U'\xFFFD', U'\x1D11E'})
        EXPECT_EQ(Cp1252FromUnicode(cp), '?') << std::hex << static_cast<unsigned>(cp);
    EXPECT_EQ(Utf16ToCp1252(u"\u20AC\u0178\u009D\u0153"), "\x80\x9F\x9D\x9C");
}

TEST(AtomicReplace, LeavesTheOldFileWholeWhenTheWriteFails) {
    TempDir dir;
    const std::string path = dir / "datos.txt";
    const std::string old = "cabecera\r\n" + std::string(40, '*') + "\r\n";
    ASSERT_TRUE(AtomicReplaceFile(path, old));
    // A child with a tiny file-size limit cannot write the new contents.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write beyond the 16 bytes fails with an error instead of killing
        // the child. The child then leaves through _exit, which skips destructors; a normal return
        // would let its copy of TempDir delete the parent's directory.
        rlimit lim{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::string error;
        const bool ok = AtomicReplaceFile(path, std::string(4096, 'x'), &error);
        ::_exit(ok ? 1 : (error.empty() ? 2 : 0));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 0 means the replacement failed and gave an error text, 1 that it succeeded after
    // all, 2 that it failed without a text.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(path), old);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    ASSERT_TRUE(AtomicReplaceFile(path, "nuevo"));
    EXPECT_EQ(Slurp(path), "nuevo");
}

TEST(AppendToFile, CreatesAMissingFileOnlyWhenAllowed) {
    TempDir dir;
    const std::string path = dir / "respuestas.txt";
    std::string error;
    // The last argument asks for an existing file: with true a missing one is an error and is not
    // created, while the default creates it.
    EXPECT_FALSE(AppendToFile(path, "linea\r\n", &error, true));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(AppendToFile(path, "uno\r\n"));
    ASSERT_TRUE(AppendToFile(path, "dos\r\n", nullptr, true));
    EXPECT_EQ(Slurp(path), "uno\r\ndos\r\n");
}

TEST(AppendToFile, ConcurrentWritersLoseNoLine) {
    TempDir dir;
    const std::string path = dir / "respuestas.txt";
    // 16 processes with 200 lines each make the 3200 lines expected below.
    constexpr int kWriters = 16, kLines = 200;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must not fall out of this branch, or it would go on forking and run the
        // parent's checks; both of its ways out are _exit.
        if (pid == 0) {
            for (int i = 0; i < kLines; ++i) {
                const std::string line = "\"w" + std::to_string(w) + " " + std::to_string(i) + "\",\"\",\"" +
                                         std::string(89, static_cast<char>('1' + w % 4)) + "\"\r\n";
                if (!AppendToFile(path, line)) ::_exit(1);
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    // The file is read after every writer has ended, so a short count means a lost line and not
    // one still to come.
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TStringList lines;
    lines.LoadFromFile(path);
    ASSERT_EQ(lines.Count(), kWriters * kLines);
    std::set<std::string> seen;
    for (const auto& l : lines) {
        // A whole line is the writer's tag, the 6 characters between the fields, 89 digits and the
        // closing quote. Two lines run into each other would be longer, a torn one shorter.
        ASSERT_EQ(l.size(), l.find("\",\"\",\"") + 6 + 89 + 1) << l;  // each line whole
        // The search starts at 1 to pass the opening quote, so the key is writer and line number,
        // such as "w3 17". 3200 different keys among 3200 lines rule out loss and duplicates.
        seen.insert(l.substr(0, l.find('"', 1)));
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kLines));
}

namespace {
// Stands in for the user: texts are kept, questions get Yes, and a file request is answered with
// its own file name.
class RecordingHook : public TUserHook {
public:
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    TModalResult Ask(const std::string& text, TMsgDlgType, const std::vector<TModalResult>&) override {
        messages.push_back(text);
        return TModalResult::mrYes;
    }
    std::optional<std::string> ChooseFile(const TFileDialogRequest& r) override { return r.fileName; }
    // The function may not return, so it throws; the test process lives on and the exit code can
    // be checked.
    [[noreturn]] void Halt(int code) override { throw EProgramHalt{code}; }
};
}  // namespace

TEST(UserHook, RoutesMessagesQuestionsAndExit) {
    RecordingHook hook;
    // The hook is a local object, so the previous one has to be put back before this function
    // ends.
    TUserHook* previous = SetUserHook(&hook);
    ShowMessage("Sin archivo de datos");
    EXPECT_EQ(MessageDlg("¿Seguro?", TMsgDlgType::mtConfirmation, {TModalResult::mrYes, TModalResult::mrNo}),
              TModalResult::mrYes);
    TFileDialogRequest req;
    req.fileName = "x.txt";
    EXPECT_EQ(ChooseFile(req), std::optional<std::string>("x.txt"));
    try {
        Halt(0);
        FAIL() << "Halt returned";
    } catch (const EProgramHalt& h) {
        EXPECT_EQ(h.exitCode, 0);
    }
    SetUserHook(previous);
    EXPECT_EQ(hook.messages, (std::vector<std::string>{"Sin archivo de datos", "¿Seguro?"}));
}

TEST(FileNames, Helpers) {
    // A name without an extension gets one appended. In the next case the dot in the directory
    // "q.d" is left alone, since the extension is looked for in the last path part.
    EXPECT_EQ(ChangeFileExt("/opt/q/QUORVA31Cliente", ".INI"), "/opt/q/QUORVA31Cliente.INI");
    EXPECT_EQ(ChangeFileExt("/opt/q.d/prog.exe", ".INI"), "/opt/q.d/prog.INI");
    EXPECT_EQ(ExtractFilePath("/opt/q/a.txt"), "/opt/q/");
    EXPECT_EQ(ExtractFileName("/opt/q/a.txt"), "a.txt");
    EXPECT_FALSE(ParamStr0().empty());
}
