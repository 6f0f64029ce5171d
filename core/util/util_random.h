// Random numbers and random picks from lists, on the engine's shared random source.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/random/random_source.h"

namespace Util {

// Uniform in [min, max); min when max <= min.
int Random(int min, int max);
// Uniform in [min, max].
float Random(float min, float max);

// One element, uniformly by position. An empty list has no element: the result is
// empty (and an error is logged), and callers check it.
template <class T>
std::optional<T> RandomGet(const std::vector<T>& list) {
    if (list.empty()) {
        Log::Error("RandomGet: the list is empty, nothing to pick");
        return std::nullopt;
    }
    return list[static_cast<size_t>(Random(0, static_cast<int>(list.size())))];
}

// `count` distinct elements in the order first drawn. Logs "输入参数错误" when the
// list is not longer than `count`; fails at once when it holds fewer distinct
// elements than `count`, which could never be satisfied.
template <class T>
std::vector<T> RandomGet(const std::vector<T>& list, int count) {
    if (static_cast<int>(list.size()) <= count) Log::Error("输入参数错误");
    std::vector<T> result;
    if (count <= 0) return result;
    std::vector<T> distinct;
    for (auto& e : list) {
        bool seen = false;
        for (auto& d : distinct) seen = seen || d == e;
        if (!seen) distinct.push_back(e);
    }
    if (static_cast<int>(distinct.size()) < count)
        throw std::invalid_argument("RandomGet: asked for " + std::to_string(count) +
                                    " distinct elements of a list that holds " +
                                    std::to_string(distinct.size()));
    while (static_cast<int>(result.size()) < count) {
        const T& e = list[static_cast<size_t>(Random(0, static_cast<int>(list.size())))];
        bool seen = false;
        for (auto& r : result) seen = seen || r == e;
        if (!seen) result.push_back(e);
    }
    return result;
}

}  // namespace Util
