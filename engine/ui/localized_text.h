// A text label in the player's language: the English text is written in the scene and is
// also the key of its translations (engine/i18n); the label follows a switch of language.
#pragma once

#include <string>

#include "engine/scene/component.h"

class Text;

class LocalizedText final : public Component {
    TARVO_COMPONENT("LocalizedText")
public:
    std::string en;  // UTF-8, the English text

    ~LocalizedText() override;
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Writes the current language's text into the Text on this node.
    void Apply();
    // Every enabled label; disabled ones catch up when they are shown.
    static void RefreshAll();
};
