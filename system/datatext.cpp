// Format texts that come from data. See datatext.h.
#include "system/datatext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Reads the digits at p as a count, stopping short of overflow (a text may
// spell out any number of digits); p ends past them.
int CountAt(const char*& p)
{
    long count = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        count = std::min<long>(count * 10 + (*p - '0'), kDataNumberRoom);
    return static_cast<int>(count);
}

} // namespace

std::string FormatWholeNumbers(const char* text, std::span<const int> values)
{
    size_t used = 0;
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* q = p + 1;
        while (*q && std::strchr("-+ 0#", *q))
            ++q;
        const char* const flagsEnd = q;
        const bool widthWritten = *q >= '0' && *q <= '9';
        const int width = CountAt(q);
        int precision = -1;
        if (*q == '.') {
            ++q;
            precision = CountAt(q);
        }
        if (*q == '%' && q == p + 1) {
            out += '%';
            p = q;
        } else if (*q && std::strchr("diu", *q) && used < values.size() && flagsEnd - p < 8) {
            // The flags as written (a run of more than seven is kept as
            // written), the width and precision cut to what the number's
            // room holds, so that a width such as 2147483647 costs no more
            // than one of 47; always the signed conversion: the value is an
            // int whatever letter the text used.
            const int cut = kDataNumberRoom - 1;
            std::string conversion(p, flagsEnd);
            if (widthWritten)
                conversion += std::to_string(std::min(width, cut));
            if (precision >= 0)
                conversion += "." + std::to_string(std::min(precision, cut));
            conversion += 'd';
            char number[kDataNumberRoom];
            std::snprintf(number, sizeof number, conversion.c_str(), values[used++]);
            out += number;
            p = q;
        } else {
            out += '%';
        }
    }
    return out;
}
