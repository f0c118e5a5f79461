// Profile (INI) files: the two profile functions and the settings-file object over them.
//
// The file is plain text: "[name]" opens a section, "key=value" lines follow. Section and key
// names are matched without regard to the case of ASCII letters (the bytes of a double-byte GBK
// character are compared as they are); the first section of a name and the first key of a name in
// it count. Values are read without their surrounding blanks and without one pair of enclosing
// quotes. Lines before the first section, lines starting with ";" and lines without "=" are no
// keys. A write replaces the value of the key in place, or appends the key at the end of its
// section, or appends the section at the end of the file, and keeps every other line as it was;
// it creates the file when there is none.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Copies the value of key in section into buffer (at most size - 1 bytes, then a terminating
// zero) and returns the number of bytes copied; the default (empty when null, trailing blanks
// removed) when the file, the section or the key is absent. A null key gives the section's key
// names, a null section the file's section names, each name followed by a zero and the list by a
// second zero (cut to fit the buffer).
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* defaultValue, char* buffer, std::uint32_t size,
                                       const char* fileName);

// Writes value as the value of key in section; a null value deletes the key, a null key the whole
// section. Returns nonzero on success and 0 on failure with errno set: the file cannot be created,
// read or written, or a name or value holds a line break (a section name also "]", a key "=" or a
// leading ";"). A value that reading would change (surrounding blanks, enclosing quotes) is
// written inside double quotes so that it reads back as it was.
std::int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                        const char* fileName);

// The write error of the settings-file object; its message names the file.
class EIniFileException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The settings-file object: reads and writes go straight to the file through the profile
// functions; nothing is cached.
class TIniFile {
  public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    // The value, cut to 2047 bytes.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal behind "$" or "0x"/"0X", optionally signed, within 32 bits (a
    // hexadecimal number up to FFFFFFFF stands for its 32-bit pattern); anything else gives the
    // default.
    std::int32_t ReadInteger(const std::string& section, const std::string& ident,
                             std::int32_t defaultValue) const;
    // An integer that is not 0; 1 or 0 stands for an absent or unreadable value.
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;

    // Each raises EIniFileException naming the file when the write fails.
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, std::int32_t value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);

  private:
    std::string fileName_;
};

// The text rules of the profile functions, on a file's contents in memory.
namespace profile {

// The value of key in section; false when the section or the key is absent.
bool Lookup(const std::string& contents, const std::string& section, const std::string& key,
            std::string& value);
// The contents after writing value (or deleting the key or section), or false when a name or
// value cannot be written.
bool Update(const std::string& contents, const char* section, const char* key, const char* value,
            std::string& updated);
// The section names, or the key names of one section, in file order, each followed by a zero.
std::string ListSections(const std::string& contents);
std::string ListKeys(const std::string& contents, const std::string& section);
// Reads an integer as the settings-file object does.
bool ParseInteger(const std::string& text, std::int32_t& value);

}  // namespace profile
