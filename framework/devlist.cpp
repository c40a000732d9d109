// The device list, device begin and the facility lookups.
#include "framework/devlist.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/diag.h"
#include "framework/fw_state.h"
#include "framework/mem.h"
#include "framework/pixelmap.h"
#include "framework/resource.h"
#include "framework/sys_conf.h"
#include "framework/token_ids.h"
#include "framework/tokenval.h"

namespace {

// Longest device text kept: HxDevBeginTokenValue cuts longer text to this, and the query for the
// default device gets a buffer one byte larger for the terminator.
constexpr size_t kMaxDeviceText = 511;
// Buffer size for reading HEXMIRE_DEVICES_STR in ConfiguredArguments.
constexpr size_t kMaxSettingText = 1024;
// Parsed driver arguments: the pairs, then their strings from the far end.
constexpr size_t kArgumentBufferSize = kHxDeviceMaxPairs * sizeof(hx_token_value) + kMaxDeviceText + 1;

// Strips only spaces and tabs, never other whitespace. The result views the caller's storage, so
// that storage must outlive it; for example " \tsoftrend " gives "softrend", and an all-blank
// input gives an empty view.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Calls `each(element)` for each element of a semicolon-separated list.
template <typename Each>
void ForEachElement(std::string_view list, Each each)
{
    // An empty list makes no calls. A trailing ';' adds no element, since the remainder is then
    // empty and the loop ends, but ";a" or "a;;b" passes an empty element, which each callback
    // must handle.
    while (!list.empty()) {
        size_t end = list.find(';');
        each(list.substr(0, end));
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
}

// The zero-filled buffer is one byte longer than max, so the text stays terminated even when the
// setting fills it. The resize then drops everything from the first zero byte on.
std::string QuerySetting(hx_token setting, size_t max)
{
    std::string value(max + 1, '\0');
    HxSystemConfigQueryString(setting, value.data(), value.size());
    value.resize(std::strlen(value.c_str()));
    return value;
}

// The drivers named in HEXMIRE_DRIVERS_STR, added once before the list is
// first walked. Each is one device slot with one hold on its image; a
// driver that cannot be added is left out.
void AddConfiguredDrivers()
{
    // Runs only once the core has begun, and at most once while devicesAdded stays set, so later
    // walks never re-read the setting.
    if (fw.devicesAdded || !fw.coreBegun)
        return;
    fw.devicesAdded = 1; // first: a driver's begin may walk the list itself
    std::string drivers = QuerySetting(HXT_HEXMIRE_DRIVERS_STR, kHxConfigValueMax);
    ForEachElement(drivers, [](std::string_view element) {
        // Each element is a name, then optionally ',' or ':' and the arguments, e.g.
        // "softrend:w=640" gives name "softrend" and arguments "w=640". Only the name is trimmed,
        // and HxDevAdd's result is ignored.
        size_t split = element.find_first_of(",:");
        std::string name(Trim(element.substr(0, split)));
        std::string arguments(split == std::string_view::npos ? std::string_view() : element.substr(split + 1));
        if (!name.empty())
            HxDevAdd(nullptr, name.c_str(), arguments.c_str());
    });
}

// Reuses the first slot whose device is null, which is what HxDevRemove leaves behind. Otherwise
// it grows the array by kHxDeviceSlotStep and puts the device in the first new slot, at the old
// count. From zero slots, the first call allocates one step and uses slot 0; on allocation failure
// the old array is kept.
hx_error Enter(hx_object* device, hx_image* image)
{
    for (int i = 0; i < fw.deviceSlots; ++i) {
        if (!fw.devices[i].device) {
            fw.devices[i] = {device, image};
            return HX_OK;
        }
    }
    int slots = fw.deviceSlots + kHxDeviceSlotStep;
    auto* grown = static_cast<hx_device_slot*>(
        HxResAllocate(fw.anchor, uint32_t(slots * sizeof(hx_device_slot)), HX_RES_DRIVER));
    if (!grown)
        return HXE_NO_MEMORY;
    // Zeroing marks every new slot as empty, which both the free-slot scan above and ForEachMatch
    // rely on.
    std::memset(static_cast<void*>(grown), 0, slots * sizeof(hx_device_slot));
    if (fw.devices) {
        std::memcpy(static_cast<void*>(grown), fw.devices, fw.deviceSlots * sizeof(hx_device_slot));
        HxResFree(fw.devices);
    }
    grown[fw.deviceSlots] = {device, image};
    fw.devices = grown;
    fw.deviceSlots = slots;
    return HX_OK;
}

// Calls the entry point and enters its device; the image's hold passes to
// the slot, or is let go of when there is no device to keep.
hx_error AddDevice(hx_object** out, hx_drv1_begin_fn begin, const char* arguments, hx_image* image)
{
    if (out)
        *out = nullptr;
    // A driver's begin is always given a string, "" when there are no arguments.
    hx_object* device = begin(arguments ? arguments : "");
    if (!device) {
        HxImageDereference(image);
        return HXE_FAIL;
    }
    // The device can't be kept, so it is freed through its own dispatch when that has a free
    // method, and *out stays null.
    if (Enter(device, image) != HX_OK) {
        if (device->dispatch->free)
            device->dispatch->free(device);
        HxImageDereference(image);
        return HXE_NO_MEMORY;
    }
    if (out)
        *out = device;
    return HX_OK;
}

// Gives null when the dispatch has no identifier method; the null is passed on to the pattern
// match.
const char* IdentifierOf(hx_object* device)
{
    return device->dispatch->identifier ? device->dispatch->identifier(device) : nullptr;
}

// Makes sure the configured drivers are added before the first walk. It then visits occupied slots
// in index order and stops as soon as the callback returns false. Slot count and array are re-read
// each step, so a callback that adds devices does not leave the loop on the old array.
template <typename Each>
void ForEachMatch(const char* pattern, Each each)
{
    AddConfiguredDrivers();
    for (int i = 0; i < fw.deviceSlots; ++i) {
        hx_object* device = fw.devices[i].device;
        if (device && HxNamePatternMatch(pattern, IdentifierOf(device))) {
            if (!each(device))
                return;
        }
    }
}

// The driver arguments that HEXMIRE_DEVICES_STR gives a device name, or ""
// when it names none.
std::string ConfiguredArguments(std::string_view deviceName)
{
    // The first element whose trimmed name equals deviceName, ignoring case, wins; later
    // duplicates are skipped through done. Unlike the driver list, only ',' splits here and the
    // arguments are not trimmed: "softrend, w=640" gives " w=640".
    std::string found;
    std::string devices = QuerySetting(HXT_HEXMIRE_DEVICES_STR, kMaxSettingText);
    bool done = false;
    ForEachElement(devices, [&](std::string_view element) {
        size_t comma = element.find(',');
        std::string name(Trim(element.substr(0, comma)));
        if (!done && HxStrICmp(name.c_str(), std::string(deviceName).c_str()) == 0) {
            found = comma == std::string_view::npos ? std::string() : std::string(element.substr(comma + 1));
            done = true;
        }
    });
    return found;
}

// Counts pairs up to the zero token; a null list counts 0.
int PairCount(const hx_token_value* tv)
{
    int n = 0;
    while (tv && tv[n].t)
        ++n;
    return n;
}

// Merges the caller's pairs into the parsed ones: the caller's value wins
// for a token in both, new tokens are appended.
hx_error MergePairs(hx_token_value* merged, const hx_token_value* callers)
{
    // merged must have room for kHxDeviceMaxPairs entries, so at most kHxDeviceMaxPairs - 1 pairs
    // plus the terminator. For example, merged {A=1, B=2} with callers {B=5, C=3} gives {A=1, B=5,
    // C=3}, and a token repeated among the callers keeps its last value.
    int n = PairCount(merged);
    for (int i = 0; callers && callers[i].t; ++i) {
        int k = 0;
        while (k < n && merged[k].t != callers[i].t)
            ++k;
        if (k == n) {
            if (n == kHxDeviceMaxPairs - 1) {
                HxFailure("Too many token value pairs");
                return HXE_NO_ROOM;
            }
            ++n;
        }
        merged[k] = callers[i];
    }
    merged[n] = {};
    return HX_OK;
}

// A container whose dispatch has no find method yields HXE_FAIL rather than a search.
hx_error FindIn(hx_object* container, hx_object** out, hx_token type, const char* pattern, hx_token_value* tv)
{
    auto find = HxContainerDispatch(container)->find;
    return find ? find(container, out, type, pattern, tv) : HXE_FAIL;
}

// A null object, a missing query method or a failed query all give null. This lets
// DestinationFacility chain two queries without checking the inner result.
hx_object* QueryObject(hx_object* object, hx_token t)
{
    hx_value value{};
    if (!object || !object->dispatch->query || object->dispatch->query(object, &value, t) != HX_OK)
        return nullptr;
    return value.o;
}

// A facility lookup's names: the facility, its fixed- and float-point
// forms, and the drivers that provide them.
struct FacilityLookup {
    const char* facility;
    // Indexed by scalarType - HX_SCALAR_FIXED, which fits only while HX_SCALAR_FLOAT directly
    // follows HX_SCALAR_FIXED.
    const char* typedFacility[2]; // fixed, float
    const char* driver;
    const char* typedDriver[2];
    // Token handed to the container find; query is the token used to ask a destination for its own
    // facility.
    hx_token type;
    hx_token query;
};
constexpr FacilityLookup kRendererLookup = {"Default-Renderer",
                                            {"Default-Renderer-Fixed", "Default-Renderer-Float"},
                                            "softrend",
                                            {"softrndx", "softrndf"},
                                            HXT_RENDERER_FACILITY,
                                            HXT_RENDERER_FACILITY_O};
constexpr FacilityLookup kPrimitiveLookup = {"Default-Primitives",
                                             {"Default-Primitives-Fixed", "Default-Primitives-Float"},
                                             "softprim",
                                             {"softprmx", "softprmf"},
                                             HXT_PRIMITIVE_LIBRARY,
                                             HXT_PRIMITIVE_LIBRARY_O};
// The type here is never used, since HxFormatFacilityFind passes its facilityType instead. The
// query token fetches an object's renderer.
constexpr FacilityLookup kFormatLookup = {"Default-Format",
                                          {"Default-Format-Fixed", "Default-Format-Float"},
                                          "softform",
                                          {"softfrmx", "softfrmf"},
                                          0, // the caller's facility type
                                          HXT_RENDERER_FACILITY_O};

// Searches the devices for the facility, typed form first, loading the
// typed driver and then the plain one when nothing answers.
hx_error SearchDevices(const FacilityLookup& lookup, hx_object** out, hx_token type, hx_token scalarType)
{
    // The order is: the typed name among loaded devices, the plain name, then load the typed
    // driver and retry the typed name, then load the plain driver and retry the plain name. For
    // the renderer with HX_SCALAR_FLOAT that is "Default-Renderer-Float", "Default-Renderer", load
    // "softrndf", retry Float, load "softrend", retry plain. Any other scalar type skips both
    // typed steps.
    const char* typedName = nullptr;
    const char* typedDriver = nullptr;
    if (scalarType == HX_SCALAR_FIXED || scalarType == HX_SCALAR_FLOAT) {
        typedName = lookup.typedFacility[scalarType - HX_SCALAR_FIXED];
        typedDriver = lookup.typedDriver[scalarType - HX_SCALAR_FIXED];
    }
    if (typedName && HxDevContainedFind(out, type, typedName, nullptr) == HX_OK)
        return HX_OK;
    if (HxDevContainedFind(out, type, lookup.facility, nullptr) == HX_OK)
        return HX_OK;
    if (typedName) {
        // HxDevCheckAdd loads the driver only when no device matches its name, and its error is
        // ignored, because the find that follows decides the result.
        HxDevCheckAdd(nullptr, typedDriver, nullptr);
        if (HxDevContainedFind(out, type, typedName, nullptr) == HX_OK)
            return HX_OK;
    }
    HxDevCheckAdd(nullptr, lookup.driver, nullptr);
    if (HxDevContainedFind(out, type, lookup.facility, nullptr) == HX_OK)
        return HX_OK;
    *out = nullptr;
    return HXE_FAIL;
}

hx_error DestinationFacility(const FacilityLookup& lookup, hx_object** out, hx_pixelmap* destination,
                             hx_token scalarType)
{
    *out = nullptr;
    // A destination whose device has no renderer of its own (a memory
    // screen) is drawn by the one the devices hold.
    if (destination) {
        auto* pm = reinterpret_cast<hx_object*>(destination);
        // Asks the pixelmap for the facility first, then asks its output facility; only when both
        // give null does the device search run.
        hx_object* facility = QueryObject(pm, lookup.query);
        if (!facility)
            facility = QueryObject(QueryObject(pm, HXT_OUTPUT_FACILITY_O), lookup.query);
        if ((*out = facility) != nullptr)
            return HX_OK;
    }
    return SearchDevices(lookup, out, lookup.type, scalarType);
}

} // namespace

// Takes an image hold and looks up the driver entry point, letting go of the hold on either
// failure. Every call adds a new device, even for a name already present; HxDevCheckAdd is the
// variant that avoids this.
hx_error HxDevAdd(hx_object** out, const char* name, const char* arguments)
{
    if (out)
        *out = nullptr;
    hx_image* image = HxImageReference(name);
    if (!image)
        return HXE_FAIL;
    auto begin = reinterpret_cast<hx_drv1_begin_fn>(HxImageLookupName(image, kHxDriverEntryName, 0));
    if (!begin) {
        HxImageDereference(image);
        return HXE_FAIL;
    }
    return AddDevice(out, begin, arguments, image);
}

// A static driver has no image, so its slot's image is null.
hx_error HxDevAddStatic(hx_object** out, hx_drv1_begin_fn begin, const char* arguments)
{
    if (!begin) {
        if (out)
            *out = nullptr;
        return HXE_FAIL;
    }
    return AddDevice(out, begin, arguments, nullptr);
}

hx_error HxDevCheckAdd(hx_object** out, const char* name, const char* arguments)
{
    hx_object* device;
    // The name is used as a pattern against device identifiers, and the walk itself first adds the
    // configured drivers.
    if (HxDevFind(&device, name) == HX_OK) {
        if (out)
            *out = device;
        return HX_OK;
    }
    return HxDevAdd(out, name, arguments);
}

hx_error HxDevRemove(hx_object* device)
{
    if (!device)
        return HX_OK;
    // A device may be entered in more than one slot: each slot lets go of
    // its image hold, the device itself is freed once.
    bool held = false;
    // The scan comes first so that a device not in the list is not freed by this call.
    for (int i = 0; i < fw.deviceSlots; ++i) {
        if (fw.devices[i].device == device)
            held = true;
    }
    if (!held)
        return HX_OK;
    if (device->dispatch->free)
        device->dispatch->free(device);
    for (int i = 0; i < fw.deviceSlots; ++i) {
        if (fw.devices[i].device == device) {
            HxImageDereference(fw.devices[i].image);
            fw.devices[i] = {};
        }
    }
    return HX_OK;
}

// Returns the first match in slot order, or HXE_FAIL with *out null.
hx_error HxDevFind(hx_object** out, const char* pattern)
{
    *out = nullptr;
    ForEachMatch(pattern, [&](hx_object* device) {
        *out = device;
        return false;
    });
    return *out ? HX_OK : HXE_FAIL;
}

// out must hold max entries. When there are more matches, the first max are kept and HXE_NO_ROOM
// is returned; with max 0 and one match, count is 0 and HXE_NO_ROOM is returned.
hx_error HxDevFindMany(hx_object** out, int* count, int max, const char* pattern)
{
    int n = 0;
    bool more = false;
    ForEachMatch(pattern, [&](hx_object* device) {
        if (n == max) {
            more = true;
            return false;
        }
        out[n++] = device;
        return true;
    });
    *count = n;
    return more ? HXE_NO_ROOM : HX_OK;
}

hx_error HxDevCount(int* count, const char* pattern)
{
    int n = 0;
    ForEachMatch(pattern, [&](hx_object*) {
        ++n;
        return true;
    });
    *count = n;
    return HX_OK;
}

// Devices are tried in slot order and the walk stops at the first whose find returns HX_OK. A
// success that leaves *out null is still reported as HXE_FAIL.
hx_error HxDevContainedFind(hx_object** out, hx_token type, const char* pattern, hx_token_value* tv)
{
    *out = nullptr;
    ForEachMatch(nullptr, [&](hx_object* device) {
        return FindIn(device, out, type, pattern, tv) != HX_OK;
    });
    if (!*out)
        return HXE_FAIL;
    return HX_OK;
}

hx_error HxDevContainedFindMany(hx_object** out, int max, int* count, hx_token type, const char* pattern,
                                hx_token_value* tv)
{
    int total = 0;
    hx_error error = HX_OK;
    ForEachMatch(nullptr, [&](hx_object* device) {
        auto findMany = HxContainerDispatch(device)->findMany;
        if (!findMany)
            return true;
        int found = 0;
        // Each device writes after the entries already found, into the remaining room. The clamp
        // keeps total within max even when a device reports more: with max 10, a first device
        // finding 4 and a second reporting 8 gives total 10. The first error stops the walk and is
        // returned.
        error = findMany(device, out + total, max - total, &found, type, pattern, tv);
        total += found < max - total ? found : max - total;
        return error == HX_OK;
    });
    *count = total;
    return error;
}

hx_error HxDevContainedCount(int* count, hx_token type, const char* pattern, hx_token_value* tv)
{
    int total = 0;
    hx_error error = HX_OK;
    ForEachMatch(nullptr, [&](hx_object* device) {
        auto countMethod = HxContainerDispatch(device)->count;
        if (!countMethod)
            return true;
        int n = 0;
        error = countMethod(device, &n, type, pattern, tv);
        // A device's count is added even when its call fails; the walk then stops and that error
        // is returned.
        total += n;
        return error == HX_OK;
    });
    *count = total;
    return error;
}

hx_error HxDevBeginTokenValue(hx_pixelmap** out, const char* text, const hx_token_value* tv)
{
    *out = nullptr;
    // Null text falls back to the default device setting. The text is "name,arguments", where the
    // name picks the device and the arguments become token pairs for the output facility, not
    // driver arguments.
    std::string deviceText = text ? std::string(text) : QuerySetting(HXT_DEFAULT_DEVICE_STR, kMaxDeviceText);
    if (deviceText.size() > kMaxDeviceText)
        deviceText.resize(kMaxDeviceText);

    size_t comma = deviceText.find(',');
    std::string name(Trim(std::string_view(deviceText).substr(0, comma)));
    std::string arguments = comma == std::string::npos ? std::string() : deviceText.substr(comma + 1);

    hx_object* device = nullptr;
    // An empty name or "*" means no particular device: any device's output facility may answer. A
    // named device not yet present is added, with its driver arguments taken from
    // HEXMIRE_DEVICES_STR.
    if (!name.empty() && name != "*") {
        if (HxDevFind(&device, name.c_str()) != HX_OK) {
            hx_error error = HxDevAdd(&device, name.c_str(), ConfiguredArguments(name).c_str());
            if (error != HX_OK)
                return error;
        }
    }

    // Laid out as kArgumentBufferSize describes, aligned so the front can be read as pairs;
    // pairs[0] = {} keeps the list empty when there is no argument text.
    alignas(hx_token_value) unsigned char parsed[kArgumentBufferSize];
    auto* pairs = reinterpret_cast<hx_token_value*>(parsed);
    pairs[0] = {};
    if (!Trim(arguments).empty()) {
        // The pairs may not reach into the strings, which fill the buffer
        // from its far end, nor pass the 63 that a merged list can hold.
        hx_error error = HxStringToTokenValue(parsed, sizeof parsed, arguments.c_str());
        if (error != HX_OK)
            return error;
        if (PairCount(pairs) >= kHxDeviceMaxPairs) {
            HxFailure("Too many token value pairs");
            return HXE_NO_ROOM;
        }
    }
    hx_token_value merged[kHxDeviceMaxPairs];
    int n = PairCount(pairs);
    // Copies the n pairs and their terminator.
    std::memcpy(static_cast<void*>(merged), pairs, (n + 1) * sizeof(hx_token_value));
    // Pairs passed by the caller override the same tokens parsed from the text.
    hx_error error = MergePairs(merged, tv);
    if (error != HX_OK)
        return error;

    hx_object* facility = nullptr;
    // A named device is asked alone; otherwise the first device in slot order with an output
    // facility is used.
    error = device ? FindIn(device, &facility, HXT_OUTPUT_FACILITY, nullptr, merged)
                   : HxDevContainedFind(&facility, HXT_OUTPUT_FACILITY, nullptr, merged);
    if (error != HX_OK)
        return error;
    if (!facility)
        return HXE_FAIL;

    auto pixelmapNew = reinterpret_cast<const hx_output_facility_dispatch*>(facility->dispatch)->pixelmapNew;
    // A facility that cannot make pixelmaps gives HXE_UNSUPPORTED rather than HXE_FAIL.
    if (!pixelmapNew)
        return HXE_UNSUPPORTED;
    hx_pixelmap* pm = nullptr;
    error = pixelmapNew(facility, &pm, merged);
    if (error != HX_OK)
        return error;
    // Recorded for HxDevLastBeginQuery and the Old calls, which act on this one pixelmap.
    fw.lastBegun = pm;
    *out = pm;
    return HX_OK;
}

hx_error HxDevBegin(hx_pixelmap** out, const char* text)
{
    return HxDevBeginTokenValue(out, text, nullptr);
}

// Arguments are token and value pairs ending with a zero token, e.g. (text, A, 1, B, 2, 0), and
// each value is read as a uintptr_t. More than kHxDeviceMaxPairs - 1 pairs fail with HXE_NO_ROOM.
hx_error HxDevBeginVar(hx_pixelmap** out, const char* text, ...)
{
    hx_token_value pairs[kHxDeviceMaxPairs];
    int n = 0;
    va_list ap;
    va_start(ap, text);
    for (;;) {
        hx_token t = va_arg(ap, hx_token);
        if (!t)
            break;
        if (n == kHxDeviceMaxPairs - 1) {
            va_end(ap);
            *out = nullptr;
            HxFailure("Too many token value pairs");
            return HXE_NO_ROOM;
        }
        pairs[n].t = t;
        pairs[n].v.u = va_arg(ap, uintptr_t);
        ++n;
    }
    va_end(ap);
    pairs[n] = {};
    return HxDevBeginTokenValue(out, text, pairs);
}

hx_pixelmap* HxDevLastBeginQuery()
{
    return fw.lastBegun;
}

void HxDevLastBeginSet(hx_pixelmap* pm)
{
    fw.lastBegun = pm;
}

hx_pixelmap* HxDevBeginOld(const char* text)
{
    // Only one device may be begun this way at a time; each failure is reported through HxFailure
    // and gives null.
    if (fw.lastBegun) {
        HxFailure("Device already active");
        return nullptr;
    }
    hx_pixelmap* pm = nullptr;
    if (HxDevBegin(&pm, text) != HX_OK) {
        HxFailure("Could not start driver");
        return nullptr;
    }
    return pm;
}

void HxDevEndOld()
{
    if (fw.lastBegun)
        HxPixelmapFree(fw.lastBegun); // which clears the record first
}

void HxDevPaletteSetOld(hx_pixelmap* palette)
{
    // Both palette calls do nothing when no device has been begun.
    if (fw.lastBegun && palette)
        HxPixelmapPaletteSet(fw.lastBegun, palette);
}

void HxDevPaletteSetEntryOld(int32_t index, uint32_t colour)
{
    if (fw.lastBegun)
        HxPixelmapPaletteEntrySet(fw.lastBegun, index, colour);
}

hx_error HxRendererFacilityFind(hx_object** out, hx_pixelmap* destination, hx_token scalarType)
{
    return DestinationFacility(kRendererLookup, out, destination, scalarType);
}

hx_error HxPrimitiveLibraryFind(hx_object** out, hx_pixelmap* destination, hx_token scalarType)
{
    return DestinationFacility(kPrimitiveLookup, out, destination, scalarType);
}

hx_error HxFormatFacilityFind(hx_object** out, hx_object* object, hx_object* renderer, hx_token scalarType,
                              hx_token facilityType)
{
    *out = nullptr;
    // Asks the object first, then the given renderer or the one the object reports, and searches
    // the devices last; with a null object, QueryObject yields no renderer.
    if (object && FindIn(object, out, facilityType, nullptr, nullptr) == HX_OK)
        return HX_OK;
    if (!renderer)
        renderer = QueryObject(object, kFormatLookup.query);
    if (renderer && FindIn(renderer, out, facilityType, nullptr, nullptr) == HX_OK)
        return HX_OK;
    return SearchDevices(kFormatLookup, out, facilityType, scalarType);
}
