// The general conversion rules.
#include "core/util/util_convert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace Util {

namespace {

// Returns a view into the caller's text, so it must not outlive it. Text made only of blanks
// becomes empty, which the number parsers reject explicitly.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// One overload per alternative of Value, so std::visit stops compiling if an alternative without a
// matching conversion is added.
std::string Describe(const Value& o) {
    struct {
        std::string operator()(int32_t v) { return "32-bit integer " + std::to_string(v); }
        std::string operator()(int64_t v) { return "64-bit integer " + std::to_string(v); }
        std::string operator()(float v) { return "float " + std::to_string(v); }
        std::string operator()(double v) { return "double " + std::to_string(v); }
        std::string operator()(bool v) { return v ? "true" : "false"; }
        std::string operator()(const std::string& v) { return "text '" + v + "'"; }
    } d;
    return std::visit(d, o);
}

// Being noreturn lets Bool end with this call instead of a return value.
[[noreturn]] void Fail(const char* op, const Value& o, const char* why) {
    throw ConversionError(std::string(op) + ": cannot convert " + Describe(o) + ": " + why);
}

// Shared by Int and Long. The case numbers follow the order of alternatives in Value, as they do
// in Bool and Float: reordering Value means changing all three switches.
template <class I>
I ToInteger(const char* op, const Value& o, const char* rangeName) {
    constexpr auto lo = std::numeric_limits<I>::min();
    constexpr auto hi = std::numeric_limits<I>::max();
    auto fromWide = [&](auto v) -> I {
        // Both sides are signed, so the comparison widens to the larger type without losing a
        // value: 3000000000 is compared intact with the 32-bit limit and rejected.
        if (v < lo || v > hi) Fail(op, o, rangeName);
        return I(v);
    };
    auto fromFloating = [&](double v) -> I {
        if (std::isnan(v)) Fail(op, o, "not a number");
        // Rounding comes before the range check. 2.5 gives 2 and 3.5 gives 4; for Int,
        // 2147483647.4 rounds down and passes, while 2147483647.5 rounds to 2147483648 and fails.
        // Infinities fail the range check too.
        double r = std::nearbyint(v);  // the default rounding mode: halves to even
        // -2^31 and -2^63 are exact doubles, so are their negations, the first
        // values past the top of the range.
        if (r < double(lo) || r >= -double(lo)) Fail(op, o, rangeName);
        return I(r);
    };
    switch (o.index()) {
        case 0:
            return fromWide(std::get<int32_t>(o));
        case 1:
            return fromWide(std::get<int64_t>(o));
        case 2:
            return fromFloating(std::get<float>(o));
        case 3:
            return fromFloating(std::get<double>(o));
        case 4:
            return std::get<bool>(o) ? 1 : 0;
        default:
            break;
    }
    std::string_view s = Trim(std::get<std::string>(o));
    // std::from_chars accepts a minus but no plus, so one leading plus is removed here; the check
    // after it keeps "+-5" from being read as -5.
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || (plus && s.front() == '-')) Fail(op, o, "not an integer");
    I v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) Fail(op, o, rangeName);
    // Text is not rounded as floating values are: "12.5" stops at the point and throws, while the
    // double 12.5 converts to 12.
    if (ec != std::errc() || end != s.data() + s.size()) Fail(op, o, "not an integer");
    return v;
}

}  // namespace

int32_t Int(const Value& o) {
    return ToInteger<int32_t>("Int", o, "outside the 32-bit range");
}

int64_t Long(const Value& o) {
    return ToInteger<int64_t>("Long", o, "outside the 64-bit range");
}

// Numbers are true when nonzero, which includes NaN. Text must be the word true or false in any
// letter case, so "1" throws although the integer 1 is true.
bool Bool(const Value& o) {
    switch (o.index()) {
        case 0:
            return std::get<int32_t>(o) != 0;
        case 1:
            return std::get<int64_t>(o) != 0;
        case 2:
            return std::get<float>(o) != 0;
        case 3:
            return std::get<double>(o) != 0;
        case 4:
            return std::get<bool>(o);
        default:
            break;
    }
    std::string_view s = Trim(std::get<std::string>(o));
    // Only the input is lowered, so `word` must be given in lower case.
    auto is = [&](std::string_view word) {
        if (s.size() != word.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
        return true;
    };
    if (is("true")) return true;
    if (is("false")) return false;
    Fail("Bool", o, "expected true or false");
}

// Every source type ends in the same rounding to two decimals, so even a float input can come back
// changed.
float Float(const Value& o) {
    float f = 0;
    // Only finite values beyond the float range throw; infinities and NaN pass through. Text uses
    // this check as well, after being parsed as a double.
    auto narrow = [&](double d) {
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            Fail("Float", o, "outside the float range");
        return float(d);
    };
    switch (o.index()) {
        case 0:
            f = float(std::get<int32_t>(o));
            break;
        case 1:
            f = float(std::get<int64_t>(o));
            break;
        case 2:
            f = std::get<float>(o);
            break;
        case 3:
            f = narrow(std::get<double>(o));
            break;
        case 4:
            f = std::get<bool>(o) ? 1.0f : 0.0f;
            break;
        default: {
            std::string_view s = Trim(std::get<std::string>(o));
            bool plus = !s.empty() && s.front() == '+';
            if (plus) s.remove_prefix(1);
            if (s.empty() || (plus && s.front() == '-')) Fail("Float", o, "not a number");
            double d = 0;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
            if (ec == std::errc::result_out_of_range) Fail("Float", o, "outside the float range");
            if (ec != std::errc() || end != s.data() + s.size()) Fail("Float", o, "not a number");
            f = narrow(d);
        }
    }
    // Two decimals, ties to even, in double precision; values this large have
    // no fraction left to round.
    double d = f;
    // 0.125 becomes 12.5, then 12, giving 0.12; 0.375 becomes 37.5, then 38, giving 0.38. NaN and
    // infinities fail the comparison and are returned unrounded.
    if (std::fabs(d) < 1e16) d = std::nearbyint(d * 100) / 100;
    return float(d);
}

}  // namespace Util
