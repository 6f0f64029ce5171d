// The window's clipboard through SDL (needs the SDL video subsystem running).
#pragma once

#include "engine/os/clipboard.h"

class SdlClipboard final : public Clipboard {
public:
    void SetText(const std::string& text) override;
    std::string GetText() override;
};
