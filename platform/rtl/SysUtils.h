// Exceptions, the user hook (messages, questions, file choices, program exit),
// locale format settings and small numeric helpers shared by every layer.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Base of every error the platform raises; the message is UTF-8.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EConvertError : public Exception { using Exception::Exception; };

// ---------------------------------------------------------------------------
// The user hook. Every message box, question, file choice and program exit of
// the programs goes through one replaceable handler, so that tests can record
// what a user would have seen and give the answers. Texts are UTF-8.

// mtCustom: no icon, and the caller's title.
enum class TMsgDlgType { mtInformation, mtWarning, mtError, mtConfirmation, mtCustom };
enum class TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct TFileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter;      // "Archivos texto|*.txt"
    std::string defaultExt;  // "txt"
    std::string initialDir;  // empty: the current one
    std::string fileName;    // proposed name
};

class TUserHook {
public:
    virtual ~TUserHook() = default;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A question; buttons is a combination of mrYes/mrNo/mrOk/mrCancel given as a list.
    virtual TModalResult Ask(const std::string& text, TMsgDlgType type,
                             const std::vector<TModalResult>& buttons) = 0;
    // A question in a box with the given title and no icon. Hooks that do not
    // care for the title answer it as any other question.
    virtual TModalResult AskTitled(const std::string& title, const std::string& text,
                                   const std::vector<TModalResult>& buttons) {
        (void)title;
        return Ask(text, TMsgDlgType::mtCustom, buttons);
    }
    // An open or save dialog; nullopt when the user cancels.
    virtual std::optional<std::string> ChooseFile(const TFileDialogRequest& request) = 0;
    // Ends the program at once. Must not return.
    [[noreturn]] virtual void Halt(int exitCode) = 0;
};

// The installed hook; the default writes to stderr, answers "cancel" and exits.
TUserHook& UserHook();
// Installs a hook (nullptr restores the default) and returns the previous one.
TUserHook* SetUserHook(TUserHook* hook);

void ShowMessage(const std::string& text);
TModalResult MessageDlg(const std::string& text, TMsgDlgType type,
                        const std::vector<TModalResult>& buttons);
// A question in a box with its own title and no icon.
TModalResult MessageBoxTitled(const std::string& title, const std::string& text,
                              const std::vector<TModalResult>& buttons);
std::optional<std::string> ChooseFile(const TFileDialogRequest& request);
[[noreturn]] void Halt(int exitCode);

// Thrown by the recording hook of tests when the program would have ended.
struct EProgramHalt {
    int exitCode;
};

// ---------------------------------------------------------------------------
// Locale format settings.

struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    // Formats in the toolkit's notation: d dd m mm yy yyyy for dates,
    // h hh n nn s ss for times (n is minutes), ampm for a 12-hour clock.
    // Like every text here they are 8-bit text in the ANSI code page, and so
    // are the dates and times formatted with them.
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";

    // The settings of a named locale ("es_ES", "C"); of the user's own when empty.
    static TFormatSettings FromLocale(const std::string& localeName = {});
};

// The settings of the user's locale, read once.
const TFormatSettings& DefaultFormatSettings();

// Fixed notation with the given digits after the separator ("%.*f"), the
// settings' decimal separator in place of '.'.
std::string FormatFixed(double value, int digits, const TFormatSettings& fs = DefaultFormatSettings());

// A date/time broken down in local time.
struct TDateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
    static TDateTimeParts Now();
};

// Formats with the toolkit's notation (see TFormatSettings); text in double or
// single quotes is copied; "/" and ":" become the settings' separators.
std::string FormatDateTime(const std::string& format, const TDateTimeParts& t,
                           const TFormatSettings& fs = DefaultFormatSettings());
// Short date, a blank, long time.
std::string DateTimeToStr(const TDateTimeParts& t, const TFormatSettings& fs = DefaultFormatSettings());

// ---------------------------------------------------------------------------
// Numeric helpers.

// a * b / c with a 64-bit product, rounded half away from zero;
// -1 when c is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// Rounds to the nearest integer, halves to the even neighbour.
int64_t RoundHalfEven(double value);

// Parses a whole decimal integer (optional sign, no blanks); nullopt otherwise
// and on overflow of 32 bits.
std::optional<int32_t> TryStrToInt(const std::string& text);
std::string IntToStr(int64_t value);
// Without the blanks and tabs at both ends.
std::string Trim(std::string_view s);

// File-name helpers over UTF-8 paths.
bool FileExists(const std::string& path);
std::string ExtractFilePath(const std::string& path);      // with the trailing '/'
std::string ExtractFileName(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);  // ext with its dot
std::string GetCurrentDir();
// The running program's own path.
std::string ParamStr0();

}  // namespace platform
