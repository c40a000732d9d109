// Where the game's state keeps scene-item handles, and what each names, for
// the whole-state dump. See statehandles.h.
#include "game/statehandles.h"

#include "ai/combathelpers.h"
#include "screens/viewerpanel.h"
#include "script/operands.h"
#include "script/symbols.h"
#include "ui/contacts.h"
#include "view/asteroids.h"
#include "view/cameras.h"
#include "view/skyandlights.h"
#include "world/pools.h"
#include "world/tally.h"

#include <bit>

// A symbol's handle lies in the low half of its value word.
static_assert(std::endian::native == std::endian::little);

std::map<uintptr_t, std::string> HandleWordsOfTheState()
{
    std::map<uintptr_t, std::string> words;
    // The handle that lies at `at`.
    const auto addAt = [&](const void* at, uint32_t handle) {
        if (handle == 0)
            return;
        const uint32_t place = ItemCreationPlace(handle);
        words[reinterpret_cast<uintptr_t>(at)] = place ? "item " + std::to_string(place) : "none";
    };
    const auto add = [&](const uint32_t& word) { addAt(&word, word); };
    const auto addRef = [&](const ItemRef& reference) { add(reference.handle); };

    ForEachHandleInPools(add);
    // A word of a number or a handle is a handle when it bears its slot's
    // serial now. A number that happens to look so is written as a handle
    // too: it may show as a difference, but never hides one.
    ForEachNumberOrHandleInPools([&](const int32_t& word) {
        if (BearsCurrentSerial(static_cast<uint32_t>(word)))
            addAt(&word, static_cast<uint32_t>(word));
    });
    for (uint32_t i = 0; i < gSymbols.count; ++i) {
        const ScriptSymbol& symbol = gSymbols.records[i];
        if (symbol.type & kSymbolSceneItem)
            addAt(&symbol.value, SymbolObjectHandle(&symbol));
    }
    addRef(gContacts.playerTarget);
    addRef(gContacts.navTarget);
    for (const ItemRef* reference : {&gCameras.director.subject, &gCameras.director.target,
                                     &gCameras.remote.controller, &gCameras.remote.item})
        addRef(*reference);
    for (const LightSource& source : gLightSources)
        addRef(source.item);
    for (const SceneItemHandle* handle : {&gViewer.camera, &gViewer.watched, &gViewer.target, &gViewer.previous})
        add(*handle);
    for (int32_t i = 0; i < TallyEntryCount(); ++i)
        if (const TallyEntry* row = TallyEntryAt(i))
            add(row->item);
    ForEachBeltHandle(add);
    addRef(gTargetSearchIgnoredItem);
    return words;
}
