// INI files with the platform's semantics: sections and keys matched without
// regard to (ASCII) case, first match wins; values trimmed; booleans written
// 1/0 and read as true when non-zero; a missing key or an unparsable value
// gives the caller's default; writing a key replaces it in place or appends
// it to its section; a new section goes at the end; the order of sections,
// keys, comments and blank lines is kept.
#pragma once
#include "common/textenc.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace common {

class IniFile {
  public:
    IniFile() = default;

    // Parses INI text (bytes as stored; encoding detected).
    static IniFile fromBytes(std::string_view bytes);

    // Loads a file. A missing file gives an empty document and succeeds, as
    // the platform's INI class does; a file that exists but cannot be read
    // fails with an error naming it.
    bool load(const std::string& path, std::string* error = nullptr);
    // Writes the document atomically in the encoding it was read in (new
    // documents: UTF-8) with the line ends it was read with (new: CR LF).
    bool save(const std::string& path, std::string* error = nullptr) const;
    std::string toBytes() const;

    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Decimal, or hexadecimal with a "$" or "0x" prefix.
    std::int64_t readInt(std::string_view section, std::string_view key, std::int64_t def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    // '.' decimal separator whatever the locale.
    double readDouble(std::string_view section, std::string_view key, double def) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInt(std::string_view section, std::string_view key, std::int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    // General form with up to 15 significant digits.
    void writeDouble(std::string_view section, std::string_view key, double value);

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    void eraseSection(std::string_view section);
    void deleteKey(std::string_view section, std::string_view key);
    void clear();

    TextEncoding encoding() const { return encoding_; }
    void setEncoding(TextEncoding e) { encoding_ = e; }
    void setLineEnd(std::string_view eol) { eol_ = eol; }

  private:
    struct Line {
        std::string text;  // raw line (UTF-8), kept for comments and blanks
        std::string key;   // empty for non key lines
        std::string value; // trimmed value
        bool isKey = false;
    };
    struct Section {
        std::string name;
        std::string header; // raw header line; empty for the lines before any section
        std::vector<Line> lines;
        // Lower-case key -> index of its first line, so that reading many
        // keys of a large section stays linear.
        std::unordered_map<std::string, std::size_t> keyIndex;
        void indexKeys();
    };
    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    static const Line* findKey(const Section& s, std::string_view key);
    void indexSections();

    std::vector<Section> sections_ = std::vector<Section>(1); // [0]: lines before any section
    // Lower-case section name -> index of its first section.
    std::unordered_map<std::string, std::size_t> sectionIndex_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::string eol_ = "\r\n";
};

} // namespace common
