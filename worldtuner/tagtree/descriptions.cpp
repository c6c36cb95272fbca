// The dictionary of Terragen tag descriptions shown in the views.
#include "tagtree/tagtree.h"
#include <array>

namespace worldtuner {

namespace {

// One description. It matches on the node's own name or, with pathEnds, on the end of its display
// path, which tells apart namesakes in different places: in SRFL, a VARI under DENS reads "Fractal
// Noise", while one matched by no path entry falls through to the plain "VARI" entry.
struct Entry {
    const char* tag; // the name, or the path ending when pathEnds
    const char* text;
    bool pathEnds = false;
};

// Its entries apply only to nodes whose display path starts with the prefix. Within a group the
// first entry that matches wins, which is why path entries come before the bare name they refine.
struct Group {
    const char* prefix;
    std::vector<Entry> entries;
};

// Built on the first call as a function-local static and kept for the rest of the program.
const std::vector<Group>& groups() {
    static const std::vector<Group> g = {
        {"TERR", {{"IMHO", "Import/Export Height Offset"}, {"IMHS", "Import/Export Height Scale"}}},
        {"SRFL",
         {{"DIFP", "Diff. (colour) plugins"},
          {"DNSP", "Distribution  plugins"},
          {"BMAM", "Bumpiness"},
          {"NAME", "Name"},
          {"DIFC", "Colour"},
          {"SETT", "Settings"},
          {"MTER", "Mimic Terrain"},
          {"BMTX", "Bumpmap Texture"},
          {"DENS", "Distribution"},
          {"ORIG", "Random Seed"},
          {"BMTX.SETT.VARI", "Additional Variation", true},
          {"DENS.VARI", "Fractal Noise", true},
          {"VART.SETT.VARI", "Additional Variation", true},
          {"VARI", "Variation Texture"},
          {"VART", "Type of Noise"},
          {"COVR", "Coverage"},
          {"ALTE", "Altitude Constraints Enabled"},
          {"ALTL", "Altitude Limits"},
          {"ALTF", "Altitude Fuzziness"},
          {"SLPE", "Slope Constraints Enabled"},
          {"SLPL", "Slope Limits"},
          {"SLPF", "Slope Fuzziness"},
          {"TERM", "Properties"},
          {"SMSZ", "Scale+Depth"},
          {"VART.SETT.NEGA", "Invert Texture", true},
          {"BMTX.SETT.NEGA", "Negative bump map", true},
          {"NEGA", "Negative bump map"},
          {"VART.SETT.ISOL", "Isolated Texture", true},
          {"BMTX.SETT.ISOL", "Isolated bump map", true},
          {"EFID", "Plugin block"},
          {"BINA", "TGPGUILIB settings"}}},
        {"WATR",
         {{"LEVL", "Water Level"},
          {"MAXR", "Maximum Reflectivity"},
          {"MINR", "Minimum Reflectivity"},
          {"WLEN", "Wave Size"},
          {"WAMP", "Roughness"},
          {"VISC", "Visibility Effect"},
          {"PEFL", "Plug-in Effects Loaded"},
          {"TRNC", "Transparency Colour"},
          {"TRNS", "Transparency Distance"},
          {"RCRV", "Reflectivity Curve"},
          {"RSLS", "Reflection Spread (sun)"},
          {"RSLB", "Reflection Spread (background)"},
          {"ROLS", "Reflection of Sun"},
          {"ROLB", "Reflection of BG Light"},
          {"WVAR", "Wave Variation"},
          {"WPSZ", "Patch Size"},
          {"VPSH", "Patch Sharpness"},
          {"WATR.DIFC", "Diffuse Colour", true},
          {"SRFC", "Surf Colour"},
          {"SFDN", "Surf Density"},
          {"SFSC", "Surf Scale"},
          {"SFSP", "Surf Spacing"},
          {"SFNP", "Number of Peaks"},
          {"SFDS", "Warp Scale"},
          {"SFWP", "Warp Point Spacing"},
          {"SFBR", "Break-up"},
          {"WPRL", "Distort by Terrain"}}},
        {"WLDG",
         {{"TAZZ", "Target Fixed Height"},
          {"TARZ", "Target Z"},
          {"TARY", "Target Y"},
          {"TARX", "Target X"},
          {"CAZZ", "Camera Fixed Height"},
          {"CAMZ", "Camera Z"},
          {"CAMY", "Camera Y"},
          {"CAMX", "Camera X"},
          {"ZOOM", "Zoom"},
          {"EXME", "Photographic Medium"},
          {"GAMA", "Gamma Correction"},
          {"EXPO", "Exposure"},
          {"IMHI", "Image Height"},
          {"IMWI", "Image Width"},
          {"CLAC", "Cloud Rendering Accuracy"},
          {"ATAC", "Atm. Rendering Accuracy"},
          {"BUFS", "Render Buffer Size"},
          {"ASEP", "Atmosphere Separate (unused)"},
          {"FAAU", "Fast Anti-aliasing Ultra"},
          {"FAA ", "Fast sub-pixel smoothing"},
          {"BFCL", "Back Face Culling"},
          {"RSKY", "Render Sky"},
          {"RLAN", "Render Land"},
          {"LDET", "Level of Detail"},
          {"SNRM", "?Save Normal"},
          {"SUNH", "Save Unhazed"},
          {"SHZA", "Save Haze Alpha"},
          {"SHZC", "Save Haze Colour"},
          {"NRMS", "Normal Save"},
          {"UNHS", "Unhazed Save"},
          {"HZAS", "Haze Alpha Save"},
          {"HZCS", "Haze Colour Save"},
          {"PXAS", "Pixel Aspect Ratio"},
          {"BLDT", "Blended Terrain"},
          {"ORTF", "Orthographic Render"},
          {"ORTS", "Orthographic Size"}}},
        {"MPFX",
         {{"PHOT", "Photo plugin effects"},
          {"TERR", "Terrain plugin effects"},
          {"SCRP", "Script plugin effects"}}},
        {"ATLI",
         {{"ATLI", "Atm./Light"},
          {"LIGT", "Light"},
          {"LCST", "Terrain Casts Shadows"},
          {"WTSH", "Shadows on Water"},
          {"SUN ", "Sun"},
          {"HEAD", "Heading"},
          {"ALT ", "Altitude"},
          {"DIAM", "Diameter"},
          {"CORS", "Size of Corona"},
          {"STRE", "Sunlight Strength"},
          {"DISC", "Base Sun Colour"},
          {"LIGC", "Colour of Sunlight"},
          {"SUN .DIFC", "Diffuse Sunlight Colour", true},
          {"BGLI", "Background Light"},
          {"METH", "Lighting Method"},
          {"AMBC", "Shadow Colour"},
          {"SDSC", "Reverse Light"},
          {"UPSC", "Light From Above"},
          {"BRSC", "Shadow Lightness"},
          {"CLDS", "Cloudcover"},
          {"GHAZ", "Global Haze"},
          {"HCOL", "Haze Colour"},
          {"BCOL", "Atm. Blue "},
          {"RCOL", "Atm. Red "},
          {"HVAL", "Haze Amount"},
          {"BVAL", "Atm. Blue Amount"},
          {"RVAL", "Atm. Red Amount"},
          {"HHH ", "Haze Half-Height"},
          {"BHH ", "Atm. Blue Half-Height"},
          {"RHH ", "Atm. Red Half-Height"},
          {"CLDL", "Cloud Layer"},
          {"CDRK", "Cloud Darkening"},
          {"CONT", "Density Contrast"},
          {"DEPT", "Depth/Thickness"},
          {"CSIZ", "Sky Size"},
          {"BIAS", "Density Shift"},
          {"GPRS", "Persistence"},
          {"GRCR", "Recurrence"},
          {"GFSZ", "Max. Cloud Size"},
          {"REME", "Render Mode (3D)"},
          {"GSED", "Generator Seed"},
          {"PATN", "Pattern Number (unused)"},
          {"RAPF", "Randomise Each Frame"},
          {"OFFS", "!Horizontal Offset(pan)"},
          {"LITA", "Lighting of Atmosphere"},
          {"GLOA", "Glow Amount"},
          {"GLOP", "Glow Power"},
          {"CCST", "Clouds Cast Shadows"},
          {"ATSH", "Shadows in Atmosphere"},
          {"ACST", "Realistic Lighting"},
          {"ACSE", "Effect of Atmosphere"},
          {"LTEF", "Lighting Plug-in Effects"},
          {"ATEF", "Atmosphere Plug-in Effects"}}},
    };
    return g;
}

// A plain suffix test, so "SRFL.DENS.VARI" ends with "DENS.VARI".
bool endsWith(const std::string& s, std::string_view e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

} // namespace

// Returns the name unchanged when nothing matches, and an empty string for a nameless node. A
// whole-path title below replaces whatever the group lookup gave.
std::string DescriptionOf(const std::string& name, const std::string& path) {
    if (name.empty()) return {};
    std::string d = name;
    for (const Group& g : groups()) {
        // rfind at position 0 is a starts-with test. Only the first group whose prefix begins the
        // path is searched, so a path starting "TERR" never reaches the SRFL entries.
        if (path.rfind(g.prefix, 0) != 0) continue;
        for (const Entry& e : g.entries) {
            // Path entries compare against the whole display path, not the name, so "SUN .DIFC"
            // names only a DIFC directly inside a node named "SUN ".
            bool match = e.pathEnds ? endsWith(path, e.tag) : name == e.tag;
            if (match) {
                d = e.text;
                break;
            }
        }
        // Even when the group has no match, no later group is tried, and the name stands.
        break;
    }
    // Whole-path titles for top-level branches. The WATR branch itself has display path "WATR",
    // which no WATR entry matches, so it would otherwise read only "WATR" and here becomes
    // "Water".
    static const std::array<std::pair<const char*, const char*>, 5> whole = {{{"WLDG", "Rendering Control"},
                                                                              {"ANIM", "Animation"},
                                                                              {"WATR", "Water"},
                                                                              {"MPFX", "Misc. Effects"},
                                                                              {"TERR", "Terrains"}}};
    // The paths are distinct, so at most one title applies.
    for (const auto& [p, text] : whole)
        if (path == p) d = text;
    return d;
}

} // namespace worldtuner
