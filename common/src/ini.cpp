/*
 * Reads, edits and writes INI text while keeping every original line, so lines that are never
 * edited are written back as they were read. fromBytes decodes the bytes, splits them into
 * sections of Line records, and then builds lowercase lookup maps for section names and keys.
 * Readers go through findSection and findKey, and writers update both the line lists and these
 * maps. Slot 0 of sections_ is treated as a nameless leading section with no header, and every
 * name lookup and listing skips it. toBytes joins headers and lines with the detected line ending
 * and re-encodes the text in the detected encoding.
 */
#include "common/ini.h"

#include "common/fileio.h"
#include "common/numtext.h"

#include <algorithm>

namespace common {

namespace {

// Compares case-insensitively for ASCII only; bytes outside A–Z, including UTF-8 bytes, must match
// exactly.
bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Builds the key form used by sectionIndex_ and keyIndex, folding only ASCII letters, so lookups
// ignore case the same way iequal does.
std::string lowered(std::string_view t) {
    std::string s(t);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Strips spaces and tabs from both ends and also a trailing carriage return; other whitespace is
// kept.
std::string_view trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

} // namespace

IniFile IniFile::fromBytes(std::string_view bytes) {
    IniFile ini;
    std::string text = decodeText(bytes, &ini.encoding_);
    // CRLF is chosen if any CRLF appears, or if the text has no newline at all. Only text with
    // bare LF endings and no CRLF keeps "\n", so a one-line file without a newline is saved with
    // CRLF.
    ini.eol_ = text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos ? "\r\n" : "\n";
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view raw(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        // Strips the CR of a CRLF ending; raw keeps its leading spaces because it is what gets
        // written back.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view t = trim(raw);
        // A header needs a leading '[' and a ']' somewhere after it; text after ']' is kept in
        // header but not in the name, so "[ Main ] ;c" is named "Main". A '[' line with no ']'
        // falls through as an ordinary line.
        if (t.size() >= 2 && t.front() == '[') {
            auto close = t.find(']');
            if (close != std::string_view::npos) {
                Section s;
                s.name = std::string(trim(t.substr(1, close - 1)));
                s.header = std::string(raw);
                ini.sections_.push_back(std::move(s));
                continue;
            }
        }
        Line line;
        line.text = std::string(raw);
        auto eq = t.find('=');
        // Only lines that contain '=' and do not start with ';' are keys; blank and comment lines
        // are kept as text only. " a = b = c " gives key "a" and value "b = c".
        if (eq != std::string_view::npos && !t.empty() && t.front() != ';') {
            line.isKey = true;
            line.key = std::string(trim(t.substr(0, eq)));
            line.value = std::string(trim(t.substr(eq + 1)));
        }
        // Requires sections_ to be non-empty; lines before the first header go into the leading
        // section.
        ini.sections_.back().lines.push_back(std::move(line));
    }
    for (auto& s : ini.sections_)
        s.indexKeys();
    ini.indexSections();
    return ini;
}

void IniFile::Section::indexKeys() {
    keyIndex.clear();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isKey) keyIndex.emplace(lowered(lines[i].key), i);
}

void IniFile::indexSections() {
    sectionIndex_.clear();
    // Starts at 1 so the leading section is never found by name; a duplicated section name
    // resolves to its first occurrence.
    for (std::size_t i = 1; i < sections_.size(); ++i)
        sectionIndex_.emplace(lowered(sections_[i].name), i);
}

bool IniFile::load(const std::string& path, std::string* error) {
    // A missing path is not an error: the object is reset to an empty file and load reports
    // success.
    if (!fileExists(path) && !directoryExists(path)) {
        *this = IniFile{};
        return true;
    }
    Bytes b;
    // On a failed read this returns before assigning, so the current contents are kept; error is
    // passed through to readFile.
    if (!readFile(path, b, error)) return false;
    *this = fromBytes(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    return true;
}

std::string IniFile::toBytes() const {
    std::string out;
    for (const auto& s : sections_) {
        // Headerless sections, such as the leading one, contribute only their lines. Every line,
        // the last one included, is followed by eol_.
        if (!s.header.empty()) out += s.header + eol_;
        for (const auto& l : s.lines)
            out += l.text + eol_;
    }
    return encodeText(out, encoding_);
}

bool IniFile::save(const std::string& path, std::string* error) const {
    return writeFileAtomic(path, std::string_view(toBytes()), error);
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    auto it = sectionIndex_.find(lowered(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    // Shares the const lookup and casts constness back off the result, since this object is itself
    // non-const.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

const IniFile::Line* IniFile::findKey(const Section& s, std::string_view key) {
    auto it = s.keyIndex.find(lowered(key));
    return it == s.keyIndex.end() ? nullptr : &s.lines[it->second];
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    const Section* s = findSection(section);
    if (!s) return std::string(def);
    const Line* l = findKey(*s, key);
    return l ? l->value : std::string(def);
}

std::int64_t IniFile::readInt(std::string_view section, std::string_view key, std::int64_t def) const {
    std::string v = readString(section, key, "");
    std::string_view t = trim(v);
    if (t.empty()) return def;
    bool neg = false;
    std::string_view h = t;
    if (!h.empty() && (h.front() == '-' || h.front() == '+')) {
        neg = h.front() == '-';
        h.remove_prefix(1);
    }
    // Hex needs "$" or "0x"/"0X" followed by at least one digit after the optional sign; a bare
    // "$" or "0x" falls through to decimal parsing.
    if (h.size() > 1 && (h.front() == '$' || (h.size() > 2 && h[0] == '0' && (h[1] == 'x' || h[1] == 'X')))) {
        h.remove_prefix(h.front() == '$' ? 1 : 2);
        // More than 16 hex digits cannot fit in 64 bits, so such values return def.
        if (h.empty() || h.size() > 16) return def;
        std::uint64_t r = 0;
        for (char c : h) {
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) return def;
            r = r * 16 + static_cast<std::uint64_t>(d);
        }
        // Eight hex digits are a 32-bit pattern, as the platform reads them.
        auto value = h.size() <= 8 ? static_cast<std::int64_t>(static_cast<std::int32_t>(r))
                                   : static_cast<std::int64_t>(r);
        // The sign is applied after the width rule: "$FFFFFFFF" gives -1, "-$10" gives -16, and
        // "0xFFFFFFFFFFFFFFFF" gives -1 through the 64-bit cast.
        return neg ? -value : value;
    }
    // Decimal text is passed to parseStrictInt as the full trimmed t, sign included.
    auto r = parseStrictInt(t);
    return r ? *r : def;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero integer reads as true. Text like "true" is not numeric, so readInt returns the
    // default and def is kept.
    return readInt(section, key, def ? 1 : 0) != 0;
}

double IniFile::readDouble(std::string_view section, std::string_view key, double def) const {
    std::string v = readString(section, key, "");
    auto r = parseStrict(v);
    return r ? *r : def;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = findSection(section);
    if (!s) {
        Section ns;
        ns.name = std::string(section);
        ns.header = "[" + ns.name + "]";
        sections_.push_back(std::move(ns));
        // The new section is last, so its index is size-1 and no rebuild is needed.
        sectionIndex_.emplace(lowered(section), sections_.size() - 1);
        s = &sections_.back();
    }
    // An existing key keeps its stored spelling and case, but its line is rebuilt as key=value,
    // which drops any original spacing.
    if (auto it = s->keyIndex.find(lowered(key)); it != s->keyIndex.end()) {
        Line& l = s->lines[it->second];
        l.value = std::string(value);
        l.text = l.key + "=" + l.value;
        return;
    }
    Line nl;
    nl.isKey = true;
    nl.key = std::string(key);
    nl.value = std::string(value);
    nl.text = nl.key + "=" + nl.value;
    // Append after the last key line, before trailing blank lines of the section.
    auto it = s->lines.end();
    // Only whitespace-only lines are stepped over, so a trailing comment stays before the new key.
    // With lines ["a=1", "", ""], the walk stops at position 1.
    while (it != s->lines.begin() && trim(std::prev(it)->text).empty())
        --it;
    const bool atEnd = it == s->lines.end();
    const auto at = static_cast<std::size_t>(it - s->lines.begin());
    s->lines.insert(it, std::move(nl));
    // At the end only the new entry is added; otherwise the index is rebuilt from the shifted
    // lines.
    if (atEnd)
        s->keyIndex.emplace(lowered(key), at);
    else
        s->indexKeys();
}

void IniFile::writeInt(std::string_view section, std::string_view key, std::int64_t value) {
    writeString(section, key, formatInt(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    // Writes "1" or "0", which readBool reads back through readInt.
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeDouble(std::string_view section, std::string_view key, double value) {
    writeString(section, key, formatGeneral(value, 15));
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    return s && findKey(*s, key);
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    // Starts at 1 to leave out the leading section; names come in file order, and duplicates
    // appear once per occurrence.
    for (std::size_t i = 1; i < sections_.size(); ++i)
        out.push_back(sections_[i].name);
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = findSection(section))
        for (const auto& l : s->lines)
            if (l.isKey) out.push_back(l.key);
    return out;
}

void IniFile::eraseSection(std::string_view section) {
    // Scans rather than using the index and removes only the first case-insensitive match, with
    // its header and lines. It then rebuilds the index because later positions shift.
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        if (iequal(sections_[i].name, section)) {
            sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
            indexSections();
            return;
        }
    }
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s) return;
    auto it = std::find_if(s->lines.begin(), s->lines.end(),
                           [&](const Line& l) { return l.isKey && iequal(l.key, key); });
    if (it != s->lines.end()) {
        // Only the first matching line is removed; reindexing then exposes a later duplicate of
        // the same key, if there is one.
        s->lines.erase(it);
        s->indexKeys();
    }
}

void IniFile::clear() {
    // Leaves one headerless leading section, as the other methods expect; encoding_ and eol_ are
    // kept for the next save.
    sections_.assign(1, Section{});
    sectionIndex_.clear();
}

} // namespace common
