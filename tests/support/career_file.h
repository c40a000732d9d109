// A captain's career file made for walks: the slot file's layout with the
// captain "TESTER" and the missions given completed in that order, 400
// points each. One place for the layout's offsets that walks write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::string CareerWithMissionsCompleted(const std::vector<int16_t>& done)
{
    constexpr std::size_t kCaptainFileSize = 1840, kSlotTotal = 30, kSlotCount = 38, kSlotState = 40,
                          kSlotOrder = 840, kSlotScore = 1040;
    std::string slot(kCaptainFileSize, '\0');
    auto put = [&](std::size_t at, int32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            slot[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    slot.replace(0, 6, "TESTER");
    put(kSlotCount, static_cast<int32_t>(done.size()), 2);
    for (std::size_t i = 0; i < done.size(); ++i) {
        put(kSlotState + 2 * done[i], -1, 2);
        put(kSlotOrder + 2 * i, done[i], 2);
        put(kSlotScore + 4 * done[i], 400, 4);
    }
    put(kSlotTotal, 400 * static_cast<int32_t>(done.size()), 4);
    return slot;
}

// The same with missions 1 to `last` completed in their order.
inline std::string CareerWithMissionsOneTo(int16_t last)
{
    std::vector<int16_t> done;
    for (int16_t mission = 1; mission <= last; ++mission)
        done.push_back(mission);
    return CareerWithMissionsCompleted(done);
}
