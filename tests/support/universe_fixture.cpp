// See universe_fixture.h.
#include "tests/support/universe_fixture.h"

#include <cstdio>
#include <cstring>

#include "world/starmap.h"
#include "world/universe.h"

namespace worldtest {

void LoadTestUniverse(const char* csv, std::initializer_list<TestStar> stars)
{
    ResetUniverse();
    ParsePlanetarySystems(csv, std::strlen(csv));
    FinishBodies();
    int i = 0;
    for (const TestStar& s : stars) {
        // Stars fill the catalogue from slot 0 in list order, so i ends as the number of stars
        // given and becomes the named count below.
        Star& star = gStars[i++];
        // The name is copied into the star's own buffer, cut to fit it, and namePointer then
        // refers to that copy rather than the caller's string.
        std::snprintf(star.name, sizeof star.name, "%s", s.name);
        star.namePointer = star.name;
        star.system = s.system;
        star.flags = s.flags;
        star.position = s.position;
    }
    // The whole catalogue counts as loaded, though only the front slots were filled here.
    gStarsLoaded = kStarCount;
    gNamedStarCount = i;
    SetUpStarMap();
    gUniverseCreated = 255;
    KeepCatalogueAsLoaded();
}

} // namespace worldtest
