// The bus's event identifiers: level lifecycle 0-6 and order flow 7-18, one key space.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Core {

enum class ELevelLife : uint16_t {
    OnLevelStart = 0,
    OnLevelWin = 1,
    OnLevelFail = 2,
    OnLevelReset = 3,
    OnLevelRestart = 4,
    OnStartNextLevel = 5,
    End = 6,
};

enum class EOrder : uint16_t {
    OnOrderNaDao = 7,
    OnOrderSongDa = 8,
    OnXiaDan = 9,
    OnOrderTimeOut = 10,
    OnMakeFinish = 11,
    OnStartNextOrder = 12,
    OnUpdateRemainderDuration = 13,
    temp5 = 14,
    temp6 = 15,
    temp7 = 16,
    temp8 = 17,
    End = 18,
};

// Only enumerations stored as unsigned 16-bit numbers are event identifiers.
template <class E>
concept EventId = std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, uint16_t>;

template <EventId E>
constexpr uint16_t EventKey(E id) {
    return static_cast<uint16_t>(id);
}

}  // namespace Core
