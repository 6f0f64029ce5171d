// The language the player reads, for the delivery game and the town builder alike: the
// stored "language" setting (an index into the data folder's language list, 0 English,
// 1 Chinese), or the system's locale while the player has not chosen one.
#pragma once

namespace GameLanguage {

constexpr const char* Key = "language";

// Applies the stored choice, or the system's language when none is stored (a first start:
// nothing is written until the player switches).
void ApplyStored();
int Current();
// Stores and flushes the choice, and writes every label again.
void Set(int index);
// The next language of the list after the current one (the settings panel's switch).
void Next();

}  // namespace GameLanguage
