#include "platform/vcl/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace profile {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII letters match in either case; a GBK lead byte (81 to FE) and the byte after it form one
// character that must match exactly, so that a trail byte is never folded as a letter.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lead = static_cast<unsigned char>(a[i]);
        if (lead >= 0x81 && lead <= 0xFE && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

enum class LineKind { Blank, Section, Key, Other };

// Names are views and positions are offsets into the contents that were split, so those must
// outlive the lines and stay unchanged while they are in use.
struct Line {
    std::size_t begin = 0;  // offset of the line in the contents
    std::size_t end = 0;    // offset behind its text, before the line break
    std::size_t next = 0;   // offset of the next line
    LineKind kind = LineKind::Other;
    std::string_view name;    // section or key name, trimmed
    std::size_t valueAt = 0;  // for a key: offset of the value's first non-blank byte (or end)
};

std::vector<Line> SplitLines(const std::string& contents) {
    std::vector<Line> lines;
    std::string_view all(contents);
    std::size_t pos = 0;
    while (pos < all.size()) {
        Line line;
        line.begin = pos;
        std::size_t nl = all.find('\n', pos);
        line.next = (nl == std::string_view::npos) ? all.size() : nl + 1;
        line.end = (nl == std::string_view::npos) ? all.size() : nl;
        if (line.end > line.begin && all[line.end - 1] == '\r') --line.end;
        std::string_view text = all.substr(line.begin, line.end - line.begin);
        if (line.begin == 0 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        std::string_view t = Trim(text);
        if (t.empty()) {
            line.kind = LineKind::Blank;
        } else if (t.front() == '[') {
            line.kind = LineKind::Section;
            std::string_view inner = t.substr(1);
            inner = inner.substr(0, inner.find(']'));
            line.name = Trim(inner);
        } else if (t.front() != ';' && t.find('=') != std::string_view::npos) {
            line.kind = LineKind::Key;
            std::size_t eq = t.find('=');
            line.name = Trim(t.substr(0, eq));
            std::size_t at = static_cast<std::size_t>(t.data() - all.data()) + eq + 1;
            while (at < line.end && IsBlank(all[at])) ++at;
            line.valueAt = at;
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

// The index of the first section header of the name, and the end (exclusive) of its lines.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const std::vector<Line>& lines,
                                                               std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Section || !SameName(lines[i].name, name)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != LineKind::Section) ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, std::size_t from, std::size_t to,
                                   std::string_view key) {
    for (std::size_t i = from; i < to; ++i) {
        if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key)) return i;
    }
    return std::nullopt;
}

std::string_view Unquote(std::string_view v) {
    v = Trim(v);
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

std::string LineBreakOf(const std::string& contents) {
    std::size_t nl = contents.find('\n');
    if (nl != std::string::npos && nl > 0 && contents[nl - 1] == '\r') return "\r\n";
    return "\n";
}

// A value as it is written: inside double quotes when reading would otherwise change it.
std::string StoredValue(std::string_view value) {
    std::string stored;
    bool quote = value != Unquote(value);
    if (quote) stored.push_back('"');
    stored.append(value);
    if (quote) stored.push_back('"');
    return stored;
}

}  // namespace

bool Lookup(const std::string& contents, const std::string& section, const std::string& key,
            std::string& value) {
    std::vector<Line> lines = SplitLines(contents);
    auto range = FindSection(lines, Trim(section));
    if (!range) return false;
    auto at = FindKey(lines, range->first + 1, range->second, Trim(key));
    if (!at) return false;
    const Line& line = lines[*at];
    value = std::string(
        Unquote(std::string_view(contents).substr(line.valueAt, line.end - line.valueAt)));
    return true;
}

std::string ListSections(const std::string& contents) {
    std::string list;
    for (const Line& line : SplitLines(contents)) {
        if (line.kind != LineKind::Section) continue;
        list.append(line.name);
        list.push_back('\0');
    }
    return list;
}

std::string ListKeys(const std::string& contents, const std::string& section) {
    std::string list;
    std::vector<Line> lines = SplitLines(contents);
    auto range = FindSection(lines, Trim(section));
    if (!range) return list;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        if (lines[i].kind != LineKind::Key) continue;
        list.append(lines[i].name);
        list.push_back('\0');
    }
    return list;
}

bool Update(const std::string& contents, const char* sectionName, const char* keyName,
            const char* valueText, std::string& updated) {
    if (sectionName == nullptr) return false;
    std::string_view section = Trim(sectionName);
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
    std::optional<std::string_view> key;
    if (keyName != nullptr) {
        key = Trim(keyName);
        if (HasLineBreak(*key) || key->find('=') != std::string_view::npos) return false;
        if (!key->empty() && (key->front() == ';' || key->front() == '[')) return false;
    }
    std::optional<std::string_view> value;
    if (valueText != nullptr) {
        value = valueText;
        if (HasLineBreak(*value)) return false;
    }

    std::vector<Line> lines = SplitLines(contents);
    std::string nl = LineBreakOf(contents);
    auto range = FindSection(lines, section);
    updated = contents;

    if (!key) {  // delete the section, its header and all its lines
        if (!range) return true;
        std::size_t from = lines[range->first].begin;
        std::size_t to =
            range->second < lines.size() ? lines[range->second].begin : contents.size();
        updated.erase(from, to - from);
        return true;
    }
    std::string keyLine = std::string(*key) + "=";
    if (!range) {  // a new section at the end of the file
        if (!value) return true;
        if (!updated.empty() && updated.back() != '\n') updated += nl;
        updated.push_back('[');
        updated.append(section);
        updated.push_back(']');
        updated.append(nl).append(keyLine).append(StoredValue(*value)).append(nl);
        return true;
    }
    auto at = FindKey(lines, range->first + 1, range->second, *key);
    if (at) {
        const Line& line = lines[*at];
        if (!value) {
            updated.erase(line.begin, line.next - line.begin);
        } else {
            updated.replace(line.valueAt, line.end - line.valueAt, StoredValue(*value));
        }
        return true;
    }
    if (!value) return true;
    // A new key behind the last line of its section that is not blank.
    std::size_t last = range->first;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        if (lines[i].kind != LineKind::Blank) last = i;
    }
    const Line& after = lines[last];
    std::string insert = keyLine + StoredValue(*value) + nl;
    if (after.next == contents.size() && (contents.empty() || contents.back() != '\n')) {
        insert = nl + insert;  // the file's last line had no line break
    }
    updated.insert(after.next, insert);
    return true;
}

// The whole text must be a number, with no blanks around it, and value is set only on success. The
// sign comes before the prefix, so "-$10" gives -16.
bool ParseInteger(const std::string& text, std::int32_t& value) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Catches an empty text as well as a sign or a prefix with no digits behind it.
    if (s.empty()) return false;
    std::uint64_t magnitude = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps the 64-bit total from overflowing, however long the text
        // is.
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    if (base == 10) {
        // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
        std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
        if (magnitude > limit) return false;
    }
    // A hexadecimal number is the 32-bit pattern it spells.
    auto bits = static_cast<std::uint32_t>(magnitude);
    // Negating as unsigned wraps instead of overflowing, so a magnitude of 80000000 hex becomes
    // the lowest 32-bit integer. Without a sign, $FFFFFFFF gives -1.
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

}  // namespace profile

namespace {

// The contents of a regular file; nullopt with errno set when it cannot be read (ENOENT when
// there is no file).
std::optional<std::string> ReadFile(const char* fileName) {
    int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int saved = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = saved;
        return std::nullopt;
    }
    std::string contents;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            return std::nullopt;
        }
        if (n == 0) break;
        contents.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return contents;
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The mode a new file gets from the process's file-creation mask. The mask is read from the
// process's status, never set: other threads (the sound server's, Qt's) may create files at
// any time. 022 where the status does not give it.
mode_t NewFileMode() {
    mode_t mask = 022;
    if (std::optional<std::string> status = ReadFile("/proc/self/status")) {
        std::size_t at = status->find("\nUmask:");
        if (at != std::string::npos) {
            const char* text = status->c_str() + at + 7;
            char* end = nullptr;
            unsigned long value = std::strtoul(text, &end, 8);
            if (end != text && value <= 0777) mask = static_cast<mode_t>(value);
        }
    }
    return 0666 & ~mask;
}

// Replaces the file's contents: through a new file beside it that is renamed over it, so that a
// failure (a full disk) leaves the old contents whole; in place when the folder allows no new
// file but the file itself is writable.
bool ReplaceFile(const char* fileName, const std::string& contents, bool exists) {
    std::string target = fileName;
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(fileName, resolved) != nullptr) target = resolved;
    }
    mode_t mode = NewFileMode();
    struct stat st {};
    if (exists && ::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

    std::size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = dir + "." + base + ".XXXXXX";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        int saved = errno;
        if (!exists) {
            errno = saved;
            return false;
        }
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = WriteAll(fd, contents) &&
                  ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && ::fsync(fd) == 0;
        saved = errno;
        ::close(fd);
        errno = saved;
        return ok;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(tempName.data(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) ::unlink(tempName.data());
    errno = saved;
    return ok;
}

}  // namespace

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* defaultValue, char* buffer, std::uint32_t size,
                                       const char* fileName) {
    if (buffer == nullptr || size == 0) return 0;
    std::optional<std::string> contents = fileName ? ReadFile(fileName) : std::nullopt;

    if (section == nullptr || key == nullptr) {
        std::string list;
        if (contents) {
            list = section == nullptr ? profile::ListSections(*contents)
                                      : profile::ListKeys(*contents, section);
        }
        if (list.size() + 1 <= size) {
            std::memcpy(buffer, list.data(), list.size());
            buffer[list.size()] = '\0';
            if (list.empty() && size > 1) buffer[1] = '\0';
            return static_cast<std::uint32_t>(list.size());
        }
        if (size < 2) {
            buffer[0] = '\0';
            return 0;
        }
        std::memcpy(buffer, list.data(), size - 2);
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }

    std::string value;
    if (!contents || !profile::Lookup(*contents, section, key, value)) {
        value = defaultValue ? defaultValue : "";
        while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

std::int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                        const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        errno = EINVAL;
        return 0;
    }
    if (section == nullptr && key == nullptr && value == nullptr) return 1;  // nothing held back
    if (section == nullptr) {
        errno = EINVAL;
        return 0;
    }
    std::optional<std::string> contents = ReadFile(fileName);
    bool exists = contents.has_value();
    if (!exists && errno != ENOENT) return 0;
    if (!exists) contents.emplace();

    std::string updated;
    if (!profile::Update(*contents, section, key, value, updated)) {
        errno = EINVAL;
        return 0;
    }
    if (exists) {
        // The file must be writable even when its contents stay the same.
        int fd = ::open(fileName, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return 0;
        ::close(fd);
        if (updated == *contents) return 1;
    } else if (updated.empty()) {
        return 1;  // a deletion in a file that does not exist
    }
    return ReplaceFile(fileName, updated, exists) ? 1 : 0;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
    // Values come back with at most 2047 bytes, as the last byte is taken by the NUL.
    char buffer[2048];
    std::uint32_t n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultValue.c_str(),
                                               buffer, sizeof buffer, fileName_.c_str());
    return std::string(buffer, n);
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                   std::int32_t defaultValue) const {
    std::int32_t value = 0;
    // The empty default makes a missing key fail to parse, so it takes the same way to
    // defaultValue as text that is not a number.
    if (!profile::ParseInteger(ReadString(section, ident, ""), value)) return defaultValue;
    return value;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident,
                        bool defaultValue) const {
    // Any number but 0 counts as true. A word such as "true" is not a number and gives the
    // default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
    // c_str() is never null, so this call cannot delete a key or section; an empty value is stored
    // as the key with nothing behind the equals sign.
    if (WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(),
                                   fileName_.c_str()) == 0) {
        throw EIniFileException("Unable to write to " + fileName_ + " (" + std::strerror(errno) +
                                ")");
    }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident,
                            std::int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    // Stored as numbers because ReadBool reads them through ReadInteger.
    WriteString(section, ident, value ? "1" : "0");
}
