// Labels that follow the language switch.
#include "engine/ui/localized_text.h"

#include <algorithm>
#include <vector>

#include "engine/i18n/translations.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/text.h"

namespace {
std::vector<LocalizedText*>& Live() {
    static std::vector<LocalizedText*> live;
    return live;
}
}  // namespace

// A scene torn down without disabling its nodes leaves no label behind.
LocalizedText::~LocalizedText() {
    std::erase(Live(), this);
}

void LocalizedText::Reflect(FieldVisitor& v) {
    v.Field("en", en);
}

void LocalizedText::OnEnable() {
    Live().push_back(this);
    Apply();
}

void LocalizedText::OnDisable() {
    std::erase(Live(), this);
}

void LocalizedText::Apply() {
    if (auto* text = GetComponent<Text>()) {
        std::string shown = Translations::Text(en);
        if (text->text != shown) text->text = shown;
    }
}

void LocalizedText::RefreshAll() {
    for (LocalizedText* label : Live()) label->Apply();
}
