// worldtuner's tag file reader on the bytes (worlds, surface maps,
// atmospheres, terrains, plug-in blocks and settings lists by their header),
// then what a loaded file goes through: writing, the text dump and the
// terrain map.
#include "common/prompter.h"
#include "tagfile/tagfile.h"
#include "terrain/terramap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    worldtuner::tTagFile f;
    f.FileName = "in.tgw";
    common::ScriptedPrompter prompter;
    try {
        f.LoadFromBytes(common::Bytes(data, data + size), &prompter);
        f.Image();
        std::string dump;
        if (f.Root) f.Root->WriteText(dump, 0);
        if (auto* map = dynamic_cast<worldtuner::tMapTree*>(f.Root.get());
            map && f.Kind == worldtuner::kTerrain) {
            worldtuner::GetMap(map);
            worldtuner::StoreMap(map);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
