#include "batch/tunescript.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include <cstdint>
#include <optional>

namespace worldtuner {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// A whole number: decimal, or hexadecimal after "$" or "0x" (read as the bit
// pattern of a 32-bit element). The value is exact within 32 bits; one beyond
// them keeps its size and sign, so that it is refused as out of range rather
// than as no number. Anything else is no integer.
std::optional<double> parseInteger(const std::string& word) {
    std::string_view w = word;
    bool neg = !w.empty() && w.front() == '-';
    if (neg || (!w.empty() && w.front() == '+')) w.remove_prefix(1);
    int prefix = w.rfind('$', 0) == 0 ? 1 : (w.rfind("0x", 0) == 0 || w.rfind("0X", 0) == 0) ? 2 : 0;
    if (!prefix) {
        if (w.empty() || w.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        if (auto v = common::parseStrictInt(word)) return static_cast<double>(*v);
        return common::parseStrict(word); // more digits than 64 bits hold
    }
    w.remove_prefix(static_cast<std::size_t>(prefix));
    if (w.empty()) return std::nullopt;
    std::uint64_t v = 0;
    bool beyond = false;
    for (char c : w) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > UINT32_MAX) {
            beyond = true;
            v = UINT32_MAX + std::uint64_t{1}; // stays beyond whatever follows
        }
    }
    if (beyond) return neg ? -static_cast<double>(v) : static_cast<double>(v);
    auto bits = static_cast<std::uint32_t>(v);
    if (neg) bits = 0u - bits;
    return static_cast<double>(static_cast<std::int32_t>(bits));
}

} // namespace

void ApplyScriptLine(tTagTree* root, std::string_view rawLine) {
    std::string_view line = trim(rawLine);
    if (line.empty()) return;
    auto blank = line.find(' ');
    std::string_view path = blank == std::string_view::npos ? line : line.substr(0, blank);
    if (path.front() == ';') return;
    if (blank == std::string_view::npos) return; // a path without values
    std::string rest = std::string(line.substr(blank + 1)) + " ";
    int i = 0;
    for (;;) {
        if (rest.empty() || rest.front() == ';') break;
        tTagLeaf* leaf = root->FindLeaf(path, false);
        if (dynamic_cast<tStringLeaf*>(leaf)) {
            // A text takes the whole rest of the line as it stands.
            leaf->SetData(rest);
            break;
        }
        // Blanks between the values are passed over.
        std::size_t lead = rest.find_first_not_of(' ');
        rest.erase(0, lead == std::string::npos ? rest.size() : lead);
        if (rest.empty() || rest.front() == ';') break;
        std::string word = rest.substr(0, rest.find(' '));
        if (auto* s = dynamic_cast<tSinglesLeaf*>(leaf)) {
            auto v = common::parseStrict(word);
            if (!v) throw Error("'" + word + "' is not a valid floating point value");
            CheckElementValue(s, *v, word);
            s->SetSingle(i, static_cast<float>(*v));
        } else if (auto* n = dynamic_cast<tShortsLeaf*>(leaf)) {
            auto v = parseInteger(word);
            if (!v) throw Error("'" + word + "' is not a valid integer value");
            // A hexadecimal word is a bit pattern: one of up to four digits fills a
            // 16-bit element. A decimal value must fit the element as it stands.
            const bool hex = word.find_first_of("$xX") != std::string::npos;
            if (!n->Wide && hex && *v >= 0 && *v <= 0xFFFF)
                n->SetInt(i, static_cast<std::int16_t>(static_cast<std::uint16_t>(*v)));
            else {
                CheckElementValue(n, *v, word);
                n->SetInt(i, static_cast<std::int32_t>(*v));
            }
        } else {
            throw Error("Tag " + std::string(path) + " holds no value that a script can set.");
        }
        ++i;
        rest.erase(0, word.size());
    }
}

void ApplyScript(tTagTree* root, std::string_view text, const std::string& scriptName) {
    int number = 0;
    while (!text.empty()) {
        auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++number;
        try {
            ApplyScriptLine(root, line);
        } catch (const std::exception& e) {
            throw Error(scriptName + ", line " + std::to_string(number) + ": " + e.what());
        }
    }
}

void ApplyScriptFile(tTagTree* root, const std::string& scriptPath) {
    std::string text, err;
    if (!common::readTextFile(scriptPath, text, &err)) throw Error(err);
    ApplyScript(root, text, scriptPath);
}

std::string CompareText(const std::string& firstPath, tTagTree* first, const std::string& secondPath,
                        tTagTree* second) {
    std::string out = firstPath + " || " + secondPath + "\n";
    auto diffs = FindDifferences(first, second);
    if (diffs.empty()) return out + "(No values in second file differ from those in first file.)\n";
    for (const auto& [path, leaf, other] : diffs) {
        out += path + ": " + leaf->Caption(false) + " || ";
        if (auto* ol = dynamic_cast<tTagLeaf*>(other))
            out += ol->ValueText();
        else if (other)
            out += other->Caption(false);
        else
            out += " (not found) ";
        out += "\n";
    }
    return out;
}

std::string TextDump(const tTagFile& file) {
    std::string out = file.FileName + "\n";
    if (file.Root) file.Root->WriteText(out, 0);
    return out;
}

std::string TextDump(const tTagTree* node) {
    std::string out;
    node->WriteText(out, 0);
    return out;
}

std::string LayerHeader(const tTagTree* node) {
    if (node->Name == "ATLI" && !IsSurface(node)) return kAtmosphereHeader;
    return kSurfaceHeader;
}

bool LayerSaveNeedsConfirmation(const tTagTree* node) {
    return !IsSurface(node) && node->Name != "ATLI";
}

void SaveLayerAs(tTagTree* node, const std::string& fileName) {
    tTagFile f;
    f.FileName = fileName;
    f.Header = LayerHeader(node);
    f.Kind = tTagFile::KindOfHeader(f.Header);
    // The node is written as a root: its following siblings are cut off
    // for the time of writing.
    tTagTree* next = node->Next;
    node->Next = nullptr;
    struct Restore {
        tTagTree* n;
        tTagTree* next;
        ~Restore() { n->Next = next; }
    } restore{node, next};
    common::Bytes image;
    {
        common::ByteWriter w;
        std::string h = f.Header;
        w.text(h);
        WriteTree(w, node);
        image = w.take();
    }
    std::string err;
    if (!common::writeFileAtomic(fileName, image, &err)) throw Error(err);
}

std::string SurfaceInfo(tTagTree* layer) {
    auto* s = dynamic_cast<tSurfaceTree*>(layer);
    WT_ASSERT(s != nullptr, "Selected tag is not a surface.");
    std::string out;
    s->WriteSurfaceInfo(out, 0);
    return out;
}

} // namespace worldtuner
