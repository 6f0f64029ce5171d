// Text helpers.
#include "core/util/util_text.h"

#include <regex>

#include "engine/crypto/md5.h"

namespace Util {

std::string md5(std::string_view source) {
    return Md5Hex(source);
}

bool IsHandset(std::string_view str_handset) {
    // Built once, on the first call, since compiling a regex is costly. The anchors make the
    // search cover the whole text, eleven digits in all.
    static const std::regex pattern(R"(^1[3456789]\d{9}$)");
    return std::regex_search(str_handset.begin(), str_handset.end(), pattern);
}

bool IsWoMan(std::string_view jueseName) {
    for (std::string_view name : {"juese_05", "juese_07", "juese_12"})
        if (jueseName == name) return false;
    return true;
}

std::string ToAdaptPlatform(std::string_view path) {
    // The marker is looked for at any position, so a path that holds it further in gets no second
    // prefix.
    if (path.find("file://") != std::string_view::npos) return std::string(path);
    return "file://" + std::string(path);
}

}  // namespace Util
