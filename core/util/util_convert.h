// General value conversions: a loosely typed value to an integer, a truth
// value or a float, with text parsed and floating values rounded half to even.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace Util {

// A value of one of the kinds the conversions accept.
using Value = std::variant<int32_t, int64_t, float, double, bool, std::string>;

// The value cannot be converted: text that is no number of the kind asked
// for, a number out of the target's range, or not a number at all.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Integers as they are (range checked); floating values rounded to the nearest
// integer, halves to even; true = 1, false = 0; text as a decimal integer
// (optional sign, blanks around it allowed).
int32_t Int(const Value& o);
int64_t Long(const Value& o);
// Numbers: not zero; text: "true" or "false", in any case, blanks around allowed.
bool Bool(const Value& o);
// The value as a 32-bit float (text parsed as a decimal number), rounded to
// 2 decimal places with ties to even in double precision.
float Float(const Value& o);

}  // namespace Util
