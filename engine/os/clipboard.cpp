// The clipboard in use.
#include "engine/os/clipboard.h"

namespace {
// Built on first use, so it works during static initialisation too.
std::unique_ptr<Clipboard>& Slot() {
    static std::unique_ptr<Clipboard> current = std::make_unique<MemoryClipboard>();
    return current;
}
}  // namespace

Clipboard& Clipboard::Current() {
    return *Slot();
}

void Clipboard::Install(std::unique_ptr<Clipboard> clipboard) {
    // Destroys the previous clipboard; references from Current() end here.
    Slot() = clipboard ? std::move(clipboard) : std::make_unique<MemoryClipboard>();
}
