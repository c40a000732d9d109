// Format texts that come from data (the text table, text resources): the
// game fills whole numbers into them, and a modder's text must not be able
// to make the formatting read what is not there, nor spell out a width or
// precision that takes ages to fill.
#pragma once

#include <span>
#include <string>

// The room for one number filled into a data text, its end included: a
// number never takes more than kDataNumberRoom - 1 characters, whatever
// width or precision the text asks for.
constexpr int kDataNumberRoom = 48;

// The text with its whole-number conversions (d, i, u, with flags, a width
// and a precision) filled from `values` in order; "%%" is a percent sign.
// Any other conversion, and any conversion beyond the values given, is kept
// as written.
std::string FormatWholeNumbers(const char* text, std::span<const int> values);
