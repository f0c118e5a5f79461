// The user's regional formats, the program's own path, and the text helpers that go with them.
// Texts are UTF-8; where a length is counted in characters, a character is one code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TFormatSettings {
    std::string ThousandSeparator = ",";       // one character
    std::string ShortDateFormat = "%m/%d/%y";  // strftime pattern of a short date
    std::string LongTimeFormat = "%H:%M:%S";   // strftime pattern of a long time
};

// The formats in use: read from the user's locale (LC_NUMERIC and LC_TIME of the environment)
// at program start. Tests may set them.
extern TFormatSettings FormatSettings;

// The formats of the user's locale; "," and the C locale's date and time where the locale
// cannot be read or gives no thousands separator.
TFormatSettings GetLocaleFormatSettings();

// A date (year, month 1 to 12, day 1 to 31) in ShortDateFormat, and a time in LongTimeFormat.
std::string DateToStr(int year, int month, int day);
std::string TimeToStr(int hour, int minute, int second);

// The running program's full path, "" when it cannot be found; the same path also after the
// program's file has been replaced or removed while it runs.
std::string ExecutablePath();
// The path with the extension of its file name (from its last dot on) replaced, or the extension
// appended when the file name has none.
std::string ChangeFileExt(const std::string& path, const std::string& extension);

// Characters of a UTF-8 text, and its first count characters.
std::size_t Utf8Length(const std::string& text);
std::string Utf8Left(const std::string& text, std::size_t count);
// The text with insert placed behind its first index characters, or at its end when it is
// shorter.
std::string Utf8Insert(const std::string& text, const std::string& insert, std::size_t index);
