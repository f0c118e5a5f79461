/*
 * Checks the profile-file code at three levels: the text functions in the profile namespace, the
 * GetPrivateProfileStringA and WritePrivateProfileStringA calls, and the TIniFile class. Two
 * tables drive the matching rules for reading and the exact bytes left by writing; single tests
 * cover limits, integers, refused input and file permissions. Tests that touch files work in a
 * TempDir of their own, so they share no file and can run in any order. Written files are mostly
 * compared whole, so a stray change to another line also fails.
 */
#include "platform/vcl/IniFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/support/files.h"

using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

struct ReadCase {
    const char* what;
    std::string contents;
    std::string section;
    std::string key;
    // A marker that no case stores as a value, so a missing key can be told from one that holds an
    // empty value.
    std::string expected;  // "<default>" when the default must come back
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsValuesAsTheProfileFunctionsMatchThem) {
    const ReadCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "a.ini", c.contents);
    TIniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.what;
}

// Spelled as byte escapes because this source holds its other Chinese text as UTF-8, while these
// names must reach the reader as GBK bytes.
const std::string kGbkFolder = "\xCE\xC4\xBC\xFE\xBC\xD0";
const std::string kGbkName = "\xC3\xFB\xB3\xC6";

// Names match without regard to letter case or surrounding blanks. The first equals sign splits a
// line, so k=a=b gives a=b. One matching pair of quotes is removed after trimming, which is how a
// value keeps its outer blanks. The search ends with the first section of a name: with [S]
// followed later by [s], a key found only in the second is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"plain", "[S]\nk=v\n", "S", "k", "v"},
        ReadCase{"section and key in other case", "[Record Settings]\nWav=1\n", "RECORD settings",
                 "wAV", "1"},
        ReadCase{"blanks around names and value", "  [ S ]  \n  k  =  v w  \n", "S", "k", "v w"},
        ReadCase{"double quotes removed", "[S]\nk=\"  v \"\n", "S", "k", "  v "},
        ReadCase{"single quotes removed", "[S]\nk='v'\n", "S", "k", "v"},
        ReadCase{"unmatched quote kept", "[S]\nk=\"v\n", "S", "k", "\"v"},
        ReadCase{"empty value", "[S]\nk=\n", "S", "k", ""},
        ReadCase{"first key of a name counts", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        ReadCase{"first section of a name counts", "[S]\na=1\n[s]\nk=2\n", "S", "k", "<default>"},
        ReadCase{"key of another section", "[S]\n[T]\nk=1\n", "S", "k", "<default>"},
        ReadCase{"key before any section", "k=1\n[S]\n", "S", "k", "<default>"},
        ReadCase{"comment line", "[S]\n;k=1\n", "S", "k", "<default>"},
        ReadCase{"line without equals sign", "[S]\nk\n", "S", "k", "<default>"},
        ReadCase{"value holding equals signs", "[S]\nk=a=b\n", "S", "k", "a=b"},
        ReadCase{"CRLF lines", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w"},
        ReadCase{"last line without line break", "[S]\nk=v", "S", "k", "v"},
        ReadCase{"byte order mark before the first section", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k",
                 "v"},
        ReadCase{"GBK section and key", "[" + kGbkFolder + "]\n" + kGbkName + "=/home/u/rec\n",
                 kGbkFolder, kGbkName, "/home/u/rec"},
        // The second byte of a double-byte character is never folded as a letter.
        ReadCase{"GBK trail byte that looks like a letter", "[\x81\x61]\nk=1\n", "\x81\x41", "k",
                 "<default>"},
        ReadCase{"UTF-8 value kept as bytes", "[S]\nk=/home/u/录音\n", "S", "k", "/home/u/录音"}));

TEST(ProfileReadFile, MissingFileGivesDefaultsAndIsNotCreated) {
    TempDir dir;
    TIniFile ini(dir / "none.ini");
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
    EXPECT_TRUE(ini.ReadBool("S", "k", true));
    EXPECT_FALSE(Exists(dir / "none.ini"));
}

// The path exists here but cannot be read as a file; the reader must treat that like a missing
// file and not raise an error.
TEST(ProfileReadFile, FolderInPlaceOfTheFileGivesDefaults) {
    TempDir dir;
    TIniFile ini(dir.path());
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
}

TEST(ProfileReadFile, TextsAreCutAt2047Bytes) {
    TempDir dir;
    std::string longValue(3000, 'x');
    // Index 2046 is the 2047th byte, so finding y at the end shows that exactly the first 2047
    // bytes were kept.
    longValue[2046] = 'y';
    WriteFile(dir / "a.ini", "[S]\nk=" + longValue + "\n");
    TIniFile ini(dir / "a.ini");
    std::string read = ini.ReadString("S", "k", "");
    ASSERT_EQ(read.size(), 2047u);
    EXPECT_EQ(read.back(), 'y');
}

TEST(ProfileReadFile, BufferCutsAndDefaultTrailingBlanks) {
    TempDir dir;
    WriteFile(dir / "a.ini", "[S]\nk=abcdef\nj=1\n[T]\n");
    std::string file = dir / "a.ini";
    char buf[16];
    // The size counts the closing zero but the result does not: a buffer of 4 holds abc and a
    // zero, and 3 is returned.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf, 4, file.c_str()), 3u);
    EXPECT_STREQ(buf, "abc");
    // Trailing blanks are cut from the default itself, so five characters come back as three.
    EXPECT_EQ(GetPrivateProfileStringA("S", "x", "def  ", buf, sizeof buf, file.c_str()), 3u);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(GetPrivateProfileStringA("S", "x", nullptr, buf, sizeof buf, file.c_str()), 0u);
    EXPECT_STREQ(buf, "");
    // Lists of names, each ended by a zero and the list by another.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, file.c_str()), 4u);
    // The length is given because the list holds zeros, at which a plain string comparison would
    // stop. The result 4 counts the zero behind each name but not the one that ends the list.
    EXPECT_EQ(std::string(buf, 5), std::string("S\0T\0\0", 5));
    EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf, sizeof buf, file.c_str()), 4u);
    EXPECT_EQ(std::string(buf, 5), std::string("k\0j\0\0", 5));
    // A list that is cut still ends in two zeros, so 3 bytes leave room for one character. The
    // result is then the size less 2, here 1.
    EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf, 3, file.c_str()), 1u);
    EXPECT_EQ(std::string(buf, 3), std::string("k\0\0", 3));
}

struct IntegerCase {
    const char* text;
    bool valid;
    std::int32_t value;
};

TEST(ProfileInteger, ReadsDecimalAndHexWithin32Bits) {
    // Decimal text must fit the signed range, while hex is taken as a 32-bit pattern: $FFFFFFFF is
    // -1 but 2147483648 is refused. Leading zeros do not count towards the width, so the ten
    // digits of $00000000FF give 255. A sign goes before the prefix: -$10 is -16 and 0x-1 is
    // refused.
    const IntegerCase cases[] = {
        {"255", true, 255},
        {"$FF", true, 255},
        {"0xFF", true, 255},
        {"0XfF", true, 255},
        {"$ff", true, 255},
        {"+7", true, 7},
        {"-1", true, -1},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$FFFFFFFF", true, -1},
        {"0x80000000", true, INT32_MIN},
        {"$00000000FF", true, 255},
        {"$100000000", false, 0},
        {"99999999999999999999", false, 0},
        {"-$10", true, -16},
        {"", false, 0},
        {"yes", false, 0},
        {"12abc", false, 0},
        {"1.5", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"-", false, 0},
        {"0x-1", false, 0},
        {"1 2", false, 0},
    };
    for (const IntegerCase& c : cases) {
        // Differs from each expected value, so a parse that reports success without storing a
        // result fails. What is left here after a refusal is not checked.
        std::int32_t value = 12345;
        EXPECT_EQ(profile::ParseInteger(c.text, value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// 4294967296 needs 33 bits, so it yields the default instead of wrapping to 0. Numbers other than
// 0 read as true, including -1, while a word such as yes is no number and gives whichever default
// was passed.
TEST(ProfileInteger, IniFileFallsBackToTheDefaultAndReadsBooleansAsNumbers) {
    TempDir dir;
    WriteFile(dir / "a.ini", "[S]\nhex=$FF\nbig=4294967296\nword=yes\ntwo=2\nminus=-1\nzero=0\n");
    TIniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadInteger("S", "hex", 0), 255);
    EXPECT_EQ(ini.ReadInteger("S", "big", 9), 9);
    EXPECT_EQ(ini.ReadInteger("S", "word", 9), 9);
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_TRUE(ini.ReadBool("S", "minus", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_FALSE(ini.ReadBool("S", "word", false));
}

// The key and value are pointers because null has a meaning of its own: a null value deletes the
// key, and a null key deletes the whole section. An empty string would instead be an ordinary
// empty value.
struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyTheLineOfTheKey) {
    const WriteCase& c = GetParam();
    TempDir dir;
    std::string file = dir / "a.ini";
    WriteFile(file, c.before);
    ASSERT_NE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str()), 0) << c.what;
    EXPECT_EQ(ReadFile(file), c.after) << c.what;
}

// A new key goes behind the last line of its section that is not blank, so the empty line before
// [T] stays a separator. Quotes are added only where reading would strip something: " a " would
// lose its blanks, and a value already in quotes would lose that pair, so it gets a second one.
// Blanks before the old value stay, those after it go.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    ::testing::Values(
        WriteCase{"value replaced in place", "[S]\na=1\nk=old\nb=2\n", "S", "k", "new",
                  "[S]\na=1\nk=new\nb=2\n"},
        WriteCase{"key's own spelling and blanks kept", "[s]\n  Key = old  \n", "S", "KEY", "7",
                  "[s]\n  Key = 7\n"},
        WriteCase{"new key behind the section's last line", "[S]\na=1\n\n[T]\nb=2\n", "S", "k", "v",
                  "[S]\na=1\nk=v\n\n[T]\nb=2\n"},
        WriteCase{"new key in an empty section", "[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n"},
        WriteCase{"new key in the last section without line break", "[S]\na=1", "S", "k", "v",
                  "[S]\na=1\nk=v\n"},
        WriteCase{"new section at the end", "; notes\n[S]\na=1\n", "T", "k", "v",
                  "; notes\n[S]\na=1\n[T]\nk=v\n"},
        WriteCase{"new section after a last line without break", "[S]\na=1", "T", "k", "v",
                  "[S]\na=1\n[T]\nk=v\n"},
        WriteCase{"CRLF file keeps CRLF", "[S]\r\na=1\r\n", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
        WriteCase{"comments and unknown lines kept", "x\n[S]\n;c\nk=1\nnoise\n", "S", "k", "2",
                  "x\n[S]\n;c\nk=2\nnoise\n"},
        WriteCase{"value that reading would change is quoted", "[S]\n", "S", "k", " a ",
                  "[S]\nk=\" a \"\n"},
        WriteCase{"value in quotes is quoted again", "[S]\n", "S", "k", "\"q\"",
                  "[S]\nk=\"\"q\"\"\n"},
        WriteCase{"null value deletes the key", "[S]\na=1\nk=2\n", "S", "k", nullptr, "[S]\na=1\n"},
        WriteCase{"null key deletes the section", "[S]\na=1\n[T]\nb=2\n", "S", nullptr, nullptr,
                  "[T]\nb=2\n"},
        WriteCase{"empty file", "", "S", "k", "v", "[S]\nk=v\n"}));

TEST(ProfileWriteFile, ValuesReadBackAsWritten) {
    TempDir dir;
    TIniFile ini(dir / "a.ini");
    const std::string values[] = {"",   " lead", "trail ", "\"both\"", "'x'",
                                  "\"", "a=b",   ";x",     "[x]",      "/home/u/录音 1"};
    for (const std::string& v : values) {
        // The same key is written each time, so after the first round each write must replace the
        // value before it, whatever quoting that one needed.
        ini.WriteString("S", "k", v);
        EXPECT_EQ(ini.ReadString("S", "k", "<default>"), v);
    }
}

TEST(ProfileWriteFile, FileIsCreatedOnTheFirstWrite) {
    TempDir dir;
    TIniFile ini(dir / "new.ini");
    ini.WriteInteger("S", "n", -5);
    ini.WriteBool("S", "b", true);
    // The object is still alive here, so each write has to reach the disk at once and not wait for
    // a flush or the destructor.
    EXPECT_EQ(ReadFile(dir / "new.ini"), "[S]\nn=-5\nb=1\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// A new file takes the process's creation mask, which the write reads and leaves as it is.
TEST(ProfileWriteFile, NewFileTakesTheCreationMask) {
    // The mask belongs to the whole process, so it is saved here and put back at the end to keep
    // later tests unaffected.
    const mode_t saved = ::umask(022);
    // Each mode is 0666 with the bits of the mask cleared: 027 takes write from the group and
    // everything from others, leaving 0640.
    const struct {
        mode_t mask;
        mode_t mode;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        TempDir dir;
        ::umask(c.mask);
        TIniFile(dir / "new.ini").WriteInteger("S", "n", 1);
        // Setting a mask returns the one before it, so this shows that the write left the mask as
        // it was.
        EXPECT_EQ(::umask(c.mask), c.mask);
        struct stat st {};
        ASSERT_EQ(::stat((dir / "new.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    ::umask(saved);
}

TEST(ProfileWriteFile, LineBreaksAndBadNamesAreRefusedWithTheFileNamed) {
    TempDir dir;
    std::string file = dir / "a.ini";
    TIniFile ini(file);
    ini.WriteString("S", "k", "1");
    const std::string before = ReadFile(file);
    // Each of these would read back as something else. The first value would add a section with a
    // key of its own, a=b would be split after a, a leading semicolon makes a comment, a leading
    // bracket looks like a section line, and a bracket within a section name would close it early.
    struct Bad {
        std::string section, key, value;
    } bad[] = {{"S", "k", "x\n[Settings]\nSort=5"},
               {"S", "k", "x\ry"},
               {"S", "a=b", "1"},
               {"S", ";k", "1"},
               {"S", "[k", "1"},
               {"S]", "k", "1"},
               {"S\n", "k", "1"}};
    for (const Bad& b : bad) {
        try {
            ini.WriteString(b.section, b.key, b.value);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << b.key << "=" << b.value;
        } catch (const EIniFileException& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ReadFile(file), before);
}

TEST(ProfileWriteFile, MissingFolderRaisesTheErrorNamingTheFile) {
    TempDir dir;
    std::string file = dir / "no/such/a.ini";
    TIniFile ini(file);
    try {
        ini.WriteString("S", "k", "v");
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to write to " + file), std::string::npos);
    }
}

TEST(ProfileWriteFile, ReadOnlyFolderAndFileRaiseTheErrorNamingTheFile) {
    TempDir dir;
    std::string folder = dir / "ro";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // Created while the folder is still writable; the modes are tightened only afterwards.
    WriteFile(folder + "/old.ini", "[S]\nk=1\n");
    ::chmod((folder + "/old.ini").c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    // Builds the action to run without privileges, since root is not held back by mode bits. It
    // copies file and value because the parameters are gone by the time the action runs. True
    // means that the error was raised and names the file; a write that succeeds gives false.
    auto refused = [](const std::string& file, const std::string& value) {
        return [file, value] {
            try {
                TIniFile(file).WriteString("S", "k", value);
            } catch (const EIniFileException& e) {
                return std::string(e.what()).find(file) != std::string::npos;
            }
            return false;
        };
    };
    EXPECT_TRUE(testfiles::RunUnprivileged(refused(folder + "/new.ini", "v")));
    // A read-only file is refused even when the value would not change.
    EXPECT_TRUE(testfiles::RunUnprivileged(refused(folder + "/old.ini", "1")));
    EXPECT_TRUE(testfiles::RunUnprivileged(refused(folder + "/old.ini", "2")));
    EXPECT_EQ(ReadFile(folder + "/old.ini"), "[S]\nk=1\n");
    EXPECT_FALSE(Exists(folder + "/new.ini"));
}

// The folder's mode forbids creating a file beside a.ini, so the write cannot go through a new
// file renamed over the old one and has to change the existing file itself.
TEST(ProfileWriteFile, ReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
    TempDir dir;
    std::string folder = dir / "ro";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    WriteFile(folder + "/a.ini", "[S]\nk=1\n");
    ::chmod((folder + "/a.ini").c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    EXPECT_TRUE(testfiles::RunUnprivileged([&] {
        TIniFile(folder + "/a.ini").WriteString("S", "k", "22");
        return true;
    }));
    EXPECT_EQ(ReadFile(folder + "/a.ini"), "[S]\nk=22\n");
}

TEST(ProfileWriteFile, WritingThroughALinkKeepsTheLinkAndTheFileMode) {
    TempDir dir;
    WriteFile(dir / "real.ini", "[S]\nk=1\n");
    ::chmod((dir / "real.ini").c_str(), 0600);
    ASSERT_EQ(::symlink((dir / "real.ini").c_str(), (dir / "link.ini").c_str()), 0);
    TIniFile(dir / "link.ini").WriteString("S", "k", "2");
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. Had the write replaced the path
    // it was given, a regular file would stand here.
    ASSERT_EQ(::lstat((dir / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat((dir / "real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(dir / "real.ini"), "[S]\nk=2\n");
}

}  // namespace
