// Reads a compiled Windows resource file (.res) and checks what Velometra.exe must carry:
// the version resource field by field, the application manifest's settings and the icon at
// every size.
//
// usage: velometra_res_check FILE.res VERSION MANIFEST ICO
//   VERSION   the expected version, four dotted numbers (e.g. 1.0.0.0)
//   MANIFEST  the manifest file that the resource must hold byte for byte; what it says
//             (DPI awareness, common controls, execution level, supported systems) is
//             checked as well
//   ICO       the icon file whose images the icon resources must hold byte for byte
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtManifest = 24;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian reads that refuse to run past the end: a truncated file is an error, not
// garbage.
class View {
  public:
    explicit View(const Bytes& bytes) : bytes_(bytes) {}
    std::size_t Size() const { return bytes_.size(); }
    void Need(std::size_t at, std::size_t count) const {
        if (at > bytes_.size() || count > bytes_.size() - at) {
            throw std::runtime_error("truncated data at offset " + std::to_string(at));
        }
    }
    std::uint8_t U8(std::size_t at) const {
        Need(at, 1);
        return bytes_[at];
    }
    std::uint16_t U16(std::size_t at) const {
        Need(at, 2);
        return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(U16(at)) |
               (static_cast<std::uint32_t>(U16(at + 2)) << 16);
    }
    Bytes Slice(std::size_t at, std::size_t count) const {
        Need(at, count);
        return Bytes(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(at + count));
    }
    // A zero-terminated UTF-16 string starting at `at`; `at` moves past the terminator.
    // Only ASCII is expected here; anything else shows as '?'.
    std::string Utf16z(std::size_t& at, std::size_t end) const {
        std::string text;
        for (;;) {
            if (at + 2 > end)
                throw std::runtime_error("unterminated string");
            const std::uint16_t unit = U16(at);
            at += 2;
            if (unit == 0)
                return text;
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
    }

  private:
    const Bytes& bytes_;
};

std::size_t Align4(std::size_t at) {
    return (at + 3) & ~std::size_t{3};
}

// A resource type or name: a number, or a string for named resources such as MAINICON.
struct ResId {
    bool numeric = false;
    std::uint16_t id = 0;
    std::string name;
    bool Is(std::uint16_t n) const { return numeric && id == n; }
    // Appending rather than `"#" + std::to_string(id)`: GCC 12 at -O3 takes that operator+
    // for an overlapping copy and warns (-Wrestrict), a known false positive.
    std::string Show() const {
        if (!numeric)
            return name;
        std::string text = "#";
        text += std::to_string(id);
        return text;
    }
};

struct Resource {
    ResId type;
    ResId name;
    std::uint16_t language = 0;
    Bytes data;
};

ResId ReadId(const View& v, std::size_t& at, std::size_t end) {
    ResId id;
    if (v.U16(at) == 0xFFFF) {
        id.numeric = true;
        id.id = v.U16(at + 2);
        at += 4;
    } else {
        id.name = v.Utf16z(at, end);
    }
    return id;
}

// The .res layout: a sequence of DWORD-aligned entries, each a header (sizes, type, name,
// language) followed by the data. The first entry is an empty marker.
std::vector<Resource> ParseRes(const Bytes& file) {
    const View v(file);
    std::vector<Resource> out;
    std::size_t pos = 0;
    while (pos < v.Size()) {
        const std::uint32_t dataSize = v.U32(pos);
        const std::uint32_t headerSize = v.U32(pos + 4);
        const std::size_t headerEnd = pos + headerSize;
        v.Need(pos, headerSize);
        std::size_t at = pos + 8;
        Resource r;
        r.type = ReadId(v, at, headerEnd);
        r.name = ReadId(v, at, headerEnd);
        at = Align4(at);
        // DataVersion (4), MemoryFlags (2), LanguageId (2), Version (4), Characteristics (4).
        if (at + 16 != headerEnd)
            throw std::runtime_error("malformed resource header");
        r.language = v.U16(at + 6);
        r.data = v.Slice(headerEnd, dataSize);
        if (!(r.type.Is(0) && dataSize == 0))
            out.push_back(std::move(r));
        pos = Align4(headerEnd + dataSize);
    }
    return out;
}

// One node of the version resource: wLength, wValueLength, wType, szKey, padding, Value,
// padding, Children.
struct VersionBlock {
    std::string key;
    std::uint16_t type = 0;
    Bytes binary;     // the value of a binary node (wType 0)
    std::string text; // the value of a text node (wType 1)
    std::vector<VersionBlock> children;
};

VersionBlock ParseBlock(const View& v, std::size_t at, std::size_t limit) {
    VersionBlock b;
    const std::uint16_t length = v.U16(at);
    const std::uint16_t valueLength = v.U16(at + 2);
    b.type = v.U16(at + 4);
    const std::size_t end = at + length;
    if (length < 6 || end > limit)
        throw std::runtime_error("version block overruns its parent");
    std::size_t p = at + 6;
    b.key = v.Utf16z(p, end);
    p = Align4(p);
    if (b.type == 1) {
        // Text values count UTF-16 units; the terminator, if counted, is dropped.
        std::size_t q = p;
        const std::size_t valueEnd = std::min(end, p + std::size_t{valueLength} * 2);
        while (q + 2 <= valueEnd && v.U16(q) != 0) {
            const std::uint16_t unit = v.U16(q);
            b.text += unit < 0x80 ? static_cast<char>(unit) : '?';
            q += 2;
        }
        p = valueEnd;
    } else {
        b.binary = v.Slice(p, valueLength);
        p += valueLength;
    }
    // A node has either a value or children; only the root has both.
    if (valueLength == 0 || b.key == "VS_VERSION_INFO") {
        for (p = Align4(p); p < end; p = Align4(p)) {
            b.children.push_back(ParseBlock(v, p, end));
            p += v.U16(p);
        }
    }
    return b;
}

class Checker {
  public:
    void Expect(bool ok, const std::string& what) {
        if (!ok) {
            std::cout << "FAIL: " << what << '\n';
            ++failures_;
        }
    }
    template <class T> void ExpectEq(const T& actual, const T& expected, const std::string& what) {
        std::ostringstream msg;
        msg << what << ": expected " << Show(expected) << ", got " << Show(actual);
        Expect(actual == expected, msg.str());
    }
    int Failures() const { return failures_; }

  private:
    static std::string Show(const std::string& s) { return '"' + s + '"'; }
    static std::string Show(std::uint32_t n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", n);
        return buf;
    }
    int failures_ = 0;
};

std::array<std::uint16_t, 4> ParseVersion(const std::string& text) {
    std::array<std::uint16_t, 4> parts{};
    std::istringstream in(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        unsigned long n = 0;
        char dot = '.';
        if ((i > 0 && !(in >> dot)) || dot != '.' || !(in >> n) || n > 0xFFFF) {
            throw std::runtime_error("bad version argument: " + text);
        }
        parts[i] = static_cast<std::uint16_t>(n);
    }
    if (in.peek() != std::char_traits<char>::eof())
        throw std::runtime_error("bad version argument: " + text);
    return parts;
}

std::vector<const Resource*> FindAll(const std::vector<Resource>& all, std::uint16_t type) {
    std::vector<const Resource*> found;
    for (const Resource& r : all) {
        if (r.type.Is(type))
            found.push_back(&r);
    }
    return found;
}

const VersionBlock* Child(const VersionBlock& parent, const std::string& key) {
    const auto it = std::find_if(parent.children.begin(), parent.children.end(),
                                 [&](const VersionBlock& c) { return c.key == key; });
    return it != parent.children.end() ? &*it : nullptr;
}

void CheckVersion(Checker& check, const std::vector<Resource>& all, const std::string& version) {
    const auto found = FindAll(all, kRtVersion);
    check.Expect(found.size() == 1, "exactly one version resource (type 16)");
    if (found.size() != 1)
        return;
    check.Expect(found[0]->name.Is(1), "version resource named 1, got " + found[0]->name.Show());

    const View v(found[0]->data);
    const VersionBlock root = ParseBlock(v, 0, v.Size());
    check.ExpectEq(root.key, std::string("VS_VERSION_INFO"), "root key");

    // VS_FIXEDFILEINFO: 13 DWORDs starting with its signature.
    check.ExpectEq(static_cast<std::uint32_t>(root.binary.size()), std::uint32_t{52},
                   "VS_FIXEDFILEINFO size");
    if (root.binary.size() != 52)
        return;
    const View fixed(root.binary);
    const auto parts = ParseVersion(version);
    const std::uint32_t ms = (std::uint32_t{parts[0]} << 16) | parts[1];
    const std::uint32_t ls = (std::uint32_t{parts[2]} << 16) | parts[3];
    const struct {
        const char* field;
        std::size_t offset;
        std::uint32_t expected;
    } fields[] = {
        {"dwSignature", 0, 0xFEEF04BD},
        {"dwStrucVersion", 4, 0x00010000},
        {"dwFileVersionMS", 8, ms},
        {"dwFileVersionLS", 12, ls},
        {"dwProductVersionMS", 16, ms},
        {"dwProductVersionLS", 20, ls},
        {"dwFileFlagsMask", 24, 0x3F},
        {"dwFileFlags", 28, 0},
        {"dwFileOS (VOS__WINDOWS32)", 32, 4},
        {"dwFileType (VFT_APP)", 36, 1},
        {"dwFileSubtype", 40, 0},
    };
    for (const auto& f : fields)
        check.ExpectEq(fixed.U32(f.offset), f.expected, f.field);

    // StringFileInfo: one table, US English in code page 1252.
    const VersionBlock* info = Child(root, "StringFileInfo");
    check.Expect(info != nullptr, "StringFileInfo block present");
    if (info != nullptr) {
        check.ExpectEq(static_cast<std::uint32_t>(info->children.size()), std::uint32_t{1},
                       "string table count");
        if (!info->children.empty()) {
            const VersionBlock& table = info->children.front();
            check.ExpectEq(table.key, std::string("040904E4"), "string table");
            const std::pair<const char*, std::string> strings[] = {
                {"FileVersion", version},
                {"ProductVersion", version},
                {"FileDescription", "Velometra"},
                {"ProductName", "Velometra"},
                {"LegalCopyright", "Copyright (c) 2026 Velometra developers. MIT License."},
            };
            for (const auto& [key, expected] : strings) {
                const VersionBlock* s = Child(table, key);
                check.Expect(s != nullptr, std::string(key) + " string present");
                if (s != nullptr)
                    check.ExpectEq(s->text, expected, key);
            }
        }
    }

    // VarFileInfo: Translation lists exactly language 0x0409 with code page 1252.
    const VersionBlock* vars = Child(root, "VarFileInfo");
    const VersionBlock* translation = vars != nullptr ? Child(*vars, "Translation") : nullptr;
    check.Expect(translation != nullptr, "VarFileInfo Translation present");
    if (translation != nullptr) {
        check.ExpectEq(static_cast<std::uint32_t>(translation->binary.size()), std::uint32_t{4},
                       "Translation size");
        if (translation->binary.size() == 4) {
            const View t(translation->binary);
            check.ExpectEq(std::uint32_t{t.U16(0)}, std::uint32_t{0x0409}, "Translation language");
            check.ExpectEq(std::uint32_t{t.U16(2)}, std::uint32_t{1252}, "Translation code page");
        }
    }
}

// One element of the manifest: its local name (prefix dropped), attributes and the text
// directly after its start tag, trimmed.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::string Attr(const std::string& key) const {
        const auto it = attributes.find(key);
        return it != attributes.end() ? it->second : std::string("(none)");
    }
};

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Enough of XML for a manifest: start tags with quoted attributes, text, comments and the
// declaration. Anything unbalanced is an error, not a silent skip.
std::vector<XmlElement> ParseXml(const std::string& xml) {
    std::vector<XmlElement> elements;
    std::size_t at = 0;
    const auto expect = [&](std::size_t found, const char* what) {
        if (found == std::string::npos)
            throw std::runtime_error(std::string("manifest: unterminated ") + what);
        return found;
    };
    while ((at = xml.find('<', at)) != std::string::npos) {
        if (xml.compare(at, 4, "<!--") == 0) {
            at = expect(xml.find("-->", at), "comment") + 3;
            continue;
        }
        if (xml.compare(at, 2, "<?") == 0 || xml.compare(at, 2, "</") == 0) {
            at = expect(xml.find('>', at), "tag") + 1;
            continue;
        }
        XmlElement e;
        std::size_t p = at + 1;
        const std::size_t nameEnd = xml.find_first_of(" \t\r\n/>", p);
        const std::string qualified = xml.substr(p, expect(nameEnd, "tag") - p);
        const auto colon = qualified.find(':');
        e.name = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
        p = nameEnd;
        for (;;) {
            p = expect(xml.find_first_not_of(" \t\r\n", p), "tag");
            if (xml[p] == '>' || xml.compare(p, 2, "/>") == 0)
                break;
            const std::size_t eq = expect(xml.find('=', p), "attribute");
            const std::string key = Trim(xml.substr(p, eq - p));
            const std::size_t open = expect(xml.find_first_not_of(" \t\r\n", eq + 1), "attribute");
            const char quote = xml[open];
            if (quote != '"' && quote != '\'')
                throw std::runtime_error("manifest: unquoted attribute " + key);
            const std::size_t close = expect(xml.find(quote, open + 1), "attribute");
            e.attributes[key] = xml.substr(open + 1, close - open - 1);
            p = close + 1;
        }
        const bool empty = xml[p] == '/';
        p = xml.find('>', p) + 1;
        if (!empty)
            e.text = Trim(xml.substr(p, xml.find('<', p) - p));
        elements.push_back(std::move(e));
        at = p;
    }
    return elements;
}

std::vector<const XmlElement*> Elements(const std::vector<XmlElement>& all,
                                        const std::string& name) {
    std::vector<const XmlElement*> found;
    for (const XmlElement& e : all) {
        if (e.name == name)
            found.push_back(&e);
    }
    return found;
}

// What the program needs the manifest to say: per-monitor DPI awareness (v2 where the system
// has it, v1 otherwise, and the older element for systems before both), version 6 of the
// common controls, the invoker's privileges without UI access, and the systems it was made
// for.
void CheckManifestSettings(Checker& check, const std::string& xml) {
    const std::vector<XmlElement> all = ParseXml(xml);
    const auto single = [&](const std::string& name) -> const XmlElement* {
        const auto found = Elements(all, name);
        check.Expect(found.size() == 1, "exactly one " + name + " element in the manifest");
        return found.size() == 1 ? found.front() : nullptr;
    };

    if (const XmlElement* e = single("dpiAwareness")) {
        check.ExpectEq(e->Attr("xmlns"),
                       std::string("http://schemas.microsoft.com/SMI/2016/WindowsSettings"),
                       "dpiAwareness namespace");
        std::vector<std::string> modes;
        std::istringstream list(e->text);
        for (std::string mode; std::getline(list, mode, ',');)
            modes.push_back(Trim(mode));
        check.Expect(modes == std::vector<std::string>{"PerMonitorV2", "PerMonitor"},
                     "dpiAwareness is PerMonitorV2 falling back to PerMonitor, got \"" + e->text +
                         "\"");
    }
    if (const XmlElement* e = single("dpiAware")) {
        check.ExpectEq(e->Attr("xmlns"),
                       std::string("http://schemas.microsoft.com/SMI/2005/WindowsSettings"),
                       "dpiAware namespace");
        check.ExpectEq(e->text, std::string("true/pm"), "dpiAware");
    }

    const XmlElement* controls = nullptr;
    for (const XmlElement* e : Elements(all, "assemblyIdentity")) {
        if (e->Attr("name") == "Microsoft.Windows.Common-Controls")
            controls = e;
    }
    check.Expect(controls != nullptr, "a dependency on Microsoft.Windows.Common-Controls");
    if (controls != nullptr) {
        const std::pair<const char*, const char*> attributes[] = {
            {"type", "win32"},
            {"version", "6.0.0.0"},
            {"processorArchitecture", "*"},
            {"publicKeyToken", "6595b64144ccf1df"},
        };
        for (const auto& [key, expected] : attributes)
            check.ExpectEq(controls->Attr(key), std::string(expected),
                           std::string("Common-Controls ") + key);
    }

    if (const XmlElement* e = single("requestedExecutionLevel")) {
        check.ExpectEq(e->Attr("level"), std::string("asInvoker"), "requestedExecutionLevel");
        check.ExpectEq(e->Attr("uiAccess"), std::string("false"), "uiAccess");
    }

    // Vista, 7, 8, 8.1, and 10 (which 11 shares).
    const std::set<std::string> expectedOs = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
    };
    std::multiset<std::string> declared;
    for (const XmlElement* e : Elements(all, "supportedOS"))
        declared.insert(e->Attr("Id"));
    check.Expect(declared == std::multiset<std::string>(expectedOs.begin(), expectedOs.end()),
                 "supportedOS lists Vista, 7, 8, 8.1 and 10, each once");
}

void CheckManifest(Checker& check, const std::vector<Resource>& all, const Bytes& manifest) {
    const auto found = FindAll(all, kRtManifest);
    check.Expect(found.size() == 1, "exactly one manifest resource (type 24)");
    if (found.size() != 1)
        return;
    // Id 1 is the one the loader reads for an executable.
    check.Expect(found[0]->name.Is(1), "manifest resource named 1, got " + found[0]->name.Show());
    check.Expect(found[0]->data == manifest, "manifest resource holds the manifest file");
    CheckManifestSettings(check, std::string(found[0]->data.begin(), found[0]->data.end()));
}

// The sizes the program's icon comes in: the window and the shell pick one for each DPI.
constexpr int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

// One image of an icon as a directory lists it; a width or height of 0 stands for 256.
struct IconEntry {
    int Width = 0;
    int Height = 0;
    int Planes = 0;
    int BitCount = 0;
    std::uint32_t Bytes = 0;
    std::uint32_t Where = 0; // the .ico's file offset, or the group's image id
};

// GRPICONDIR and ICONDIR alike: reserved, type 1, count; then one entry per image, 14 bytes
// in a group (ending in the image's id), 16 in a file (ending in the image's offset).
std::vector<IconEntry> IconDirectory(const View& v, std::size_t entrySize) {
    if (v.U16(2) != 1)
        throw std::runtime_error("not an icon directory");
    std::vector<IconEntry> entries;
    for (std::size_t i = 0; i < v.U16(4); ++i) {
        const std::size_t at = 6 + i * entrySize;
        IconEntry e;
        e.Width = v.U8(at) == 0 ? 256 : v.U8(at);
        e.Height = v.U8(at + 1) == 0 ? 256 : v.U8(at + 1);
        e.Planes = v.U16(at + 4);
        e.BitCount = v.U16(at + 6);
        e.Bytes = v.U32(at + 8);
        e.Where = entrySize == 14 ? v.U16(at + 12) : v.U32(at + 12);
        entries.push_back(e);
    }
    return entries;
}

void CheckIcon(Checker& check, const std::vector<Resource>& all, const Bytes& ico) {
    const auto groups = FindAll(all, kRtGroupIcon);
    check.Expect(groups.size() == 1, "exactly one icon group (type 14)");
    if (groups.size() != 1)
        return;
    const View g(groups[0]->data);
    const View file(ico);
    const std::vector<IconEntry> listed = IconDirectory(g, 14);
    const std::vector<IconEntry> inFile = IconDirectory(file, 16);

    std::vector<int> sizes;
    for (const IconEntry& e : listed) {
        const std::string size = std::to_string(e.Width);
        sizes.push_back(e.Width);
        check.Expect(e.Width == e.Height, "icon image " + size + " is square");
        check.Expect(e.Planes == 1 && e.BitCount == 32, "icon image " + size + " is 32-bit");
        const Resource* image = nullptr;
        for (const Resource* r : FindAll(all, kRtIcon)) {
            if (r->name.Is(static_cast<std::uint16_t>(e.Where)))
                image = r;
        }
        check.Expect(image != nullptr, "icon image " + size + " present");
        const auto source = std::find_if(inFile.begin(), inFile.end(), [&](const IconEntry& f) {
            return f.Width == e.Width && f.Height == e.Height;
        });
        check.Expect(source != inFile.end(), "icon image " + size + " is one of the .ico's");
        if (image == nullptr || source == inFile.end())
            continue;
        check.ExpectEq(static_cast<std::uint32_t>(image->data.size()), e.Bytes,
                       "icon image " + size + " size");
        check.Expect(image->data == file.Slice(source->Where, source->Bytes),
                     "icon image " + size + " holds the .ico's image");
    }
    std::sort(sizes.begin(), sizes.end());
    std::string shown;
    for (const int size : sizes)
        shown += std::to_string(size) + " ";
    check.Expect(sizes == std::vector<int>(std::begin(kIconSizes), std::end(kIconSizes)),
                 "the icon group lists every size 16 to 256 once, got " + shown);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: " << argv[0] << " FILE.res VERSION MANIFEST ICO\n";
        return 2;
    }
    try {
        const std::vector<Resource> all = ParseRes(ReadFile(argv[1]));
        for (const Resource& r : all) {
            std::cout << "resource type " << r.type.Show() << " name " << r.name.Show()
                      << " language 0x" << std::hex << r.language << std::dec << ", "
                      << r.data.size() << " bytes\n";
        }
        Checker check;
        CheckVersion(check, all, argv[2]);
        CheckManifest(check, all, ReadFile(argv[3]));
        CheckIcon(check, all, ReadFile(argv[4]));
        if (check.Failures() != 0) {
            std::cout << check.Failures() << " check(s) failed\n";
            return 1;
        }
        std::cout << "version resource, manifest and icon as expected\n";
        return 0;
    } catch (const std::exception& e) {
        std::cout << "FAIL: " << e.what() << '\n';
        return 1;
    }
}
