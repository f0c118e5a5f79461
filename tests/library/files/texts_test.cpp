/*
 * Checks inputs against exact results: durations, file sizes and file dates turned into text,
 * dates packed into 32 bits, and bytes rounded to kilobytes. Size and date texts depend on the
 * global FormatSettings, which tests overwrite and put back afterwards. The locale tests start one
 * step earlier: they build a locale, point the environment at it and read it with
 * GetLocaleFormatSettings, whose result can then become FormatSettings. Environment and global
 * both belong to the whole process, so a value left behind would reach tests that run later.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/Files.h"
#include "platform/vcl/SysUtils.h"
#include "tests/support/files.h"

namespace {

// Hours and minutes are split off before the seconds are rounded, so a round-up does not carry:
// 119.6 is 1 minute and 59.6 seconds, which reads 00:01:60. Ties go to the even second, 58.5 to 58
// and 59.5 to 60. Negative input reads as zero, and 100 hours gives the same text as 10.
TEST(DurationText, RoundsOnlyTheSecondsTiesToEven) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},        {59.4, "00:00:59"},         {59.5, "00:00:60"},
        {58.5, "00:00:58"},     {60.4, "00:01:00"},         {119.6, "00:01:60"},
        {3661, "01:01:01"},     {100 * 3600.0, "10:00:00"}, {36000 + 0.49, "10:00:00"},
        {359999.6, "99:59:60"}, {-3, "00:00:00"},           {0.5, "00:00:00"},
        {1.5, "00:00:02"},      {600, "00:10:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

class SizeText : public ::testing::Test {
  protected:
    void TearDown() override { FormatSettings = saved; }
    // Copied while the fixture is constructed, before the test body runs, so TearDown has the
    // untouched settings to restore.
    TFormatSettings saved = FormatSettings;
};

// For one to three digits the blanks in front are 8, 6 and 4; for four to six digits they are 2, 1
// and 0. The separator counts as part of the lead piece: "999," just fits four characters, "1000,"
// loses its separator and "12345," loses the 5 as well.
TEST_F(SizeText, PadsAndGroupsWithTheUsersSeparator) {
    const struct {
        const char* kb;
        const char* comma;
    } cases[] = {
        {"0", "        0"},
        {"7", "        7"},
        {"45", "      45"},
        {"999", "    999"},
        {"1000", "  1,000"},
        {"1005", "  1,005"},
        {"1234", "  1,234"},
        {"12345", " 12,345"},
        {"123456", "123,456"},
        {"1000000", "1,000,000"},
        {"1023456", "1,023,456"},
        {"999999999", "999,999,999"},
        {"3145728", "3,145,728"},
        // Above a thousand million KB the lead piece is cut to four characters.
        {"1000000000", "1000000,000"},
        {"12345678901", "1234678,901"},
    };
    for (const char* sep : {",", ".", " "}) {
        FormatSettings.ThousandSeparator = sep;
        for (const auto& c : cases) {
            std::string expected = c.comma;
            // The table is written with commas; replacing one byte works because each separator in
            // this loop is a single byte.
            for (char& ch : expected) {
                if (ch == ',') ch = sep[0];
            }
            EXPECT_EQ(FormatFileSize(c.kb), expected) << c.kb << " with '" << sep << "'";
        }
    }
    EXPECT_EQ(FormatFileSize(""), "");
}

TEST_F(SizeText, CutsCountCharactersNotBytes) {
    FormatSettings.ThousandSeparator = "\u00A0";  // a no-break space, two bytes in UTF-8
    EXPECT_EQ(FormatFileSize("1234"), "  1\u00A0234");
    EXPECT_EQ(FormatFileSize("1023456"), "1\u00A0023\u00A0456");
    EXPECT_EQ(FormatFileSize("1000000000"), "1000000\u00A0000");
}

// Runs with the environment naming a locale built for the test, then puts the environment back.
class UserLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"LOCPATH", "LC_ALL", "LANG", "LC_NUMERIC", "LC_TIME"}) {
            const char* v = std::getenv(name);
            // Unset is kept apart from empty, so TearDown can remove the variable again. The value
            // is copied because later setenv calls may invalidate what getenv returned.
            saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // Builds the locale from the system's locale sources into the scratch folder.
    void Use(const std::string& source) {
        // The folder name has to match the value given to LC_ALL below, since the C library looks
        // for a locale of that name under LOCPATH.
        std::string out = dir / (source + ".UTF-8");
        std::string command = "localedef -i " + source + " -f UTF-8 " + out + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "localedef could not build " << source;
        ::setenv("LOCPATH", dir.path().c_str(), 1);
        ::setenv("LC_ALL", (source + ".UTF-8").c_str(), 1);
    }
    testfiles::TempDir dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(UserLocale, GivesTheSeparatorAndFormatsOfTheUsersLocale) {
    Use("de_DE");
    TFormatSettings german = GetLocaleFormatSettings();
    EXPECT_EQ(german.ThousandSeparator, ".");
    EXPECT_EQ(german.ShortDateFormat, "%d.%m.%Y");
    EXPECT_EQ(german.LongTimeFormat, "%T");

    // The C locale groups no digits: the separator falls back to ",".
    ::setenv("LC_ALL", "C", 1);
    // The settings are read from the environment at each call, so changing LC_ALL between calls is
    // enough.
    EXPECT_EQ(GetLocaleFormatSettings().ThousandSeparator, ",");
    // A locale that is not installed reads like the C locale.
    ::setenv("LC_ALL", "xx_YY.UTF-8", 1);
    TFormatSettings none = GetLocaleFormatSettings();
    EXPECT_EQ(none.ThousandSeparator, ",");
    EXPECT_EQ(none.ShortDateFormat, "%m/%d/%y");
}

TEST_F(UserLocale, SizesAndDatesFollowIt) {
    Use("de_DE");
    // UserLocale restores only the environment, so this test has to put FormatSettings back
    // itself.
    TFormatSettings before = FormatSettings;
    FormatSettings = GetLocaleFormatSettings();
    EXPECT_EQ(FormatFileSize("1023456"), "1.023.456");
    EXPECT_EQ(FileDateText(2024, 3, 7, 9, 5, 6), "07.03.2024  09:05:06   ");
    FormatSettings = before;
}

class DateText : public ::testing::Test {
  protected:
    void TearDown() override { FormatSettings = saved; }
    TFormatSettings saved = FormatSettings;
};

// The texts fit one rule: five blanks follow the date, then the time is inserted behind character
// 12, or at the end if there are fewer. With 8 characters that makes 13, so one blank stays behind
// the time; with 5 it makes 10, so none does.
TEST_F(DateText, TimeGoesBehindTheTwelfthCharacter) {
    FormatSettings.LongTimeFormat = "%H:%M:%S";
    const struct {
        const char* dateFormat;
        const char* text;
    } cases[] = {
        {"%Y-%m-%d", "2024-03-07  09:05:06   "},          // 10 characters: two blanks, time, three
        {"%d.%m.%y", "07.03.24    09:05:06 "},            // 8 characters: four blanks, time, one
        {"%m/%d", "03/07     09:05:06"},                  // shorter: five blanks, then the time
        {"%Y年%m月%d日", "2024年03月07日 09:05:06    "},  // 11 characters, counted as such
    };
    for (const auto& c : cases) {
        FormatSettings.ShortDateFormat = c.dateFormat;
        EXPECT_EQ(FileDateText(2024, 3, 7, 9, 5, 6), c.text) << c.dateFormat;
    }
}

TEST(PackedDate, HoldsTheFieldsInMsDosFormAndTurnsNegativeIn2044) {
    EXPECT_EQ(PackDosDateTime(1980, 1, 1, 0, 0, 0), 0x00210000);
    // The year counts from 1980, hence 44, and seconds are stored in units of two, so 7 becomes 3.
    EXPECT_EQ(PackDosDateTime(2024, 3, 7, 9, 5, 7),
              static_cast<std::int32_t>((44u << 25) | (3u << 21) | (7u << 16) | (9u << 11) |
                                        (5u << 5) | 3u));
    EXPECT_GT(PackDosDateTime(2043, 12, 31, 23, 59, 59), 0);
    // 2044 is year 64, the first to need the top one of the seven year bits, which is the sign
    // bit. The field ends at 127, the year 2107; years outside it give -1.
    EXPECT_LT(PackDosDateTime(2044, 1, 1, 0, 0, 0), 0);
    EXPECT_LT(PackDosDateTime(2107, 12, 31, 23, 59, 58), 0);
    EXPECT_EQ(PackDosDateTime(1979, 12, 31, 23, 59, 59), -1);
    EXPECT_EQ(PackDosDateTime(2108, 1, 1, 0, 0, 0), -1);
}

// 1536 bytes are 1.5 KB and go up to 2, while 2560 are 2.5 and go down to 2. The last two rows
// have byte counts, and the very last also a KB count, too large for 32 bits.
TEST(SizeKB, RoundsToNearestWithTiesToEvenAndNoWrap) {
    const struct {
        std::uint64_t bytes, kb;
    } cases[] = {{0, 0},
                 {511, 0},
                 {512, 0},
                 {513, 1},
                 {1535, 1},
                 {1536, 2},
                 {2560, 2},
                 {2561, 3},
                 {3ull << 30, 3ull << 20},
                 {(5ull << 40) + 512, 5ull << 30}};
    for (const auto& c : cases) EXPECT_EQ(SizeInKB(c.bytes), c.kb) << c.bytes;
}

}  // namespace
