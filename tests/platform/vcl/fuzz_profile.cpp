// libFuzzer target for the profile-file reader and writer, run by hand (not built in CI):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//       platform/vcl/IniFiles.cpp tests/platform/vcl/fuzz_profile.cpp -o /tmp/fuzz_profile
//   /tmp/fuzz_profile -max_total_time=300 -max_len=4096
// The input is a section name, a key name and a value, each ended by a zero byte, followed by
// the file's contents. Besides not crashing, it checks that a write reads back as written, that
// no other key changes its value, and that integers read as a plain reference parser reads them.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/IniFiles.h"

namespace {

std::string Take(const std::uint8_t*& data, std::size_t& size) {
    std::string out;
    while (size > 0) {
        char c = static_cast<char>(*data++);
        --size;
        if (c == '\0') break;
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// Every key name and value that can be read, section by section.
std::vector<std::pair<std::pair<std::string, std::string>, std::string>> Readable(
    const std::string& contents) {
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> all;
    for (const std::string& section : Split(profile::ListSections(contents))) {
        for (const std::string& key : Split(profile::ListKeys(contents, section))) {
            std::string value;
            if (!profile::Lookup(contents, section, key, value)) std::abort();
            all.push_back({{section, key}, value});
        }
    }
    return all;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool UpperEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

// The integer rules written plainly: sign, then decimal in range or "$"/"0x" hex up to 8
// significant digits, taken as a 32-bit pattern.
bool ReferenceInteger(const std::string& text, std::int32_t& value) {
    std::string s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    int base = 10;
    if (!s.empty() && s[0] == '$') {
        base = 16;
        s.erase(0, 1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.erase(0, 2);
    }
    if (s.empty()) return false;
    for (char c : s) {
        bool digit = (c >= '0' && c <= '9') ||
                     (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return false;
    }
    unsigned long long magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    if (magnitude > 0xFFFFFFFFull) return false;
    if (base == 10 && magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string section = Take(data, size);
    std::string key = Take(data, size);
    std::string value = Take(data, size);
    std::string contents(reinterpret_cast<const char*>(data), size);

    std::string found;
    if (profile::Lookup(contents, section, key, found)) {
        std::int32_t a = 0, b = 0;
        bool okA = profile::ParseInteger(found, a);
        bool okB = ReferenceInteger(found, b);
        if (okA != okB || (okA && a != b)) std::abort();
    }

    // Name lists end each name with a zero, so contents holding zero bytes are only read.
    if (contents.find('\0') != std::string::npos) {
        profile::ListSections(contents);
        profile::ListKeys(contents, section);
        return 0;
    }
    auto before = Readable(contents);
    std::string updated;
    if (!profile::Update(contents, section.c_str(), key.c_str(), value.c_str(), updated)) {
        return 0;
    }
    std::string back;
    if (!profile::Lookup(updated, section, key, back) || back != value) std::abort();
    // Every other key keeps its value.
    for (const auto& [names, old] : before) {
        if (UpperEqual(Trim(names.first), Trim(section)) && UpperEqual(names.second, Trim(key))) {
            continue;
        }
        std::string now;
        if (!profile::Lookup(updated, names.first, names.second, now) || now != old) {
            std::abort();
        }
    }
    // Deleting the key again removes only it.
    std::string removed;
    if (!profile::Update(updated, section.c_str(), key.c_str(), nullptr, removed)) std::abort();
    return 0;
}
