/*
 * Turns the user's locale into date, time and thousands formats, finds the running program's path
 * and edits UTF-8 text by character. FormatSettings is filled during static initialisation, and
 * DateToStr and TimeToStr read it at each call, so a change to it shows in the next text. The
 * character helpers that cut or insert rest on OffsetOf, which turns a character count into a byte
 * offset no greater than the text's size.
 */
#include "platform/vcl/SysUtils.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <clocale>
#include <ctime>

TFormatSettings FormatSettings = GetLocaleFormatSettings();

TFormatSettings GetLocaleFormatSettings() {
    TFormatSettings settings;
    locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric != static_cast<locale_t>(nullptr)) {
        // The pointer returned belongs to the locale object, so the text has to be copied into
        // settings before freelocale.
        const char* sep = ::nl_langinfo_l(THOUSEP, numeric);
        if (sep != nullptr && *sep != '\0') settings.ThousandSeparator = Utf8Left(sep, 1);
        ::freelocale(numeric);
    }
    locale_t time = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (time != static_cast<locale_t>(nullptr)) {
        const char* date = ::nl_langinfo_l(D_FMT, time);
        const char* clock = ::nl_langinfo_l(T_FMT, time);
        if (date != nullptr && *date != '\0') settings.ShortDateFormat = date;
        if (clock != nullptr && *clock != '\0') settings.LongTimeFormat = clock;
        ::freelocale(time);
    }
    return settings;
}

namespace {

// Formats with the user's LC_TIME, so that names of months or day periods follow the locale.
std::string FormatTime(const std::string& format, const std::tm& when) {
    if (format.empty()) return "";
    locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) {
        loc = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    std::string out(64, '\0');
    for (;;) {
        // strftime_l returns 0 when the text does not fit, but also when the result is truly
        // empty, so the size limit is what ends the loop: 64 bytes double up to 8192, and a 0
        // there gives an empty text.
        std::size_t n = ::strftime_l(out.data(), out.size(), format.c_str(), &when, loc);
        if (n > 0 || out.size() > 4096) {
            out.resize(n);
            break;
        }
        out.resize(out.size() * 2);
    }
    if (loc != static_cast<locale_t>(nullptr)) ::freelocale(loc);
    return out;
}

}  // namespace

std::string DateToStr(int year, int month, int day) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    // The day of the week and of the year, for formats that show them.
    std::tm probe = when;
    // Noon keeps a real date from colliding with timegm's error value -1, which is also the last
    // second before 1970. For 2024-03-01, tm_mon is 2 and timegm fills in tm_wday 5 and tm_yday
    // 60.
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    if (::timegm(&probe) != static_cast<std::time_t>(-1)) {
        when.tm_wday = probe.tm_wday;
        when.tm_yday = probe.tm_yday;
    }
    return FormatTime(FormatSettings.ShortDateFormat, when);
}

std::string TimeToStr(int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = 100;
    when.tm_mday = 1;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return FormatTime(FormatSettings.LongTimeFormat, when);
}

std::string ExecutablePath() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // counts as a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return "";
    path.resize(static_cast<std::size_t>(n));
    // The link reads "<path> (deleted)" once the program file has been replaced or removed
    // while it runs; the program's path is then the text before the mark (unless a file of the
    // marked name is the running program itself).
    const std::string mark = " (deleted)";
    if (path.size() > mark.size() &&
        path.compare(path.size() - mark.size(), mark.size(), mark) == 0) {
        // /proc/self/exe leads to the running file even after its name is gone, so equal device
        // and inode numbers prove that the marked name is the real one.
        struct stat named {};
        struct stat running {};
        const bool itself = ::stat(path.c_str(), &named) == 0 &&
                            ::stat("/proc/self/exe", &running) == 0 &&
                            named.st_dev == running.st_dev && named.st_ino == running.st_ino;
        if (!itself) path.resize(path.size() - mark.size());
    }
    return path;
}

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in /opt/app.d/tool the dot is at 8 and the
    // slash at 10, so the extension is appended.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + extension;
    }
    return path.substr(0, dot) + extension;
}

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Byte offset behind the first count characters.
std::size_t OffsetOf(const std::string& text, std::size_t count) {
    std::size_t i = 0;
    while (i < text.size() && count > 0) {
        // One byte is taken whatever it is, then the continuation bytes behind it: in "aé" a count
        // of 2 steps to offset 1, then to 3.
        ++i;
        while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) ++i;
        --count;
    }
    return i;
}

}  // namespace

std::size_t Utf8Length(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        if (!IsContinuation(c)) ++n;
    }
    return n;
}

std::string Utf8Left(const std::string& text, std::size_t count) {
    return text.substr(0, OffsetOf(text, count));
}

std::string Utf8Insert(const std::string& text, const std::string& insert, std::size_t index) {
    std::string out = text;
    out.insert(OffsetOf(text, index), insert);
    return out;
}
