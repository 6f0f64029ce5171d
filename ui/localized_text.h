// A text label in both of the game's languages: shows the one the settings name,
// and changes with it.
#pragma once

#include <string>

#include "engine/scene/component.h"

class Text;

class LocalizedText final : public Component {
    TARVO_COMPONENT("LocalizedText")
public:
    std::string en;  // UTF-8
    std::string zh;  // UTF-8, drawn with the CJK font

    ~LocalizedText() override;
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Writes the current language's text into the Text on this node.
    void Apply();
    // Every enabled label; disabled ones catch up when they are shown.
    static void RefreshAll();
    // The text of the current language out of a pair.
    static const std::string& Pick(const std::string& english, const std::string& chinese);
};
