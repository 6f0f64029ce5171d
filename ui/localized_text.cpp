// Labels that follow the language switch.
#include "ui/localized_text.h"

#include <algorithm>
#include <vector>

#include "engine/scene/scene_node.h"
#include "engine/ui/text.h"
#include "ui/game_settings.h"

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
    v.Field("zh", zh);
}

void LocalizedText::OnEnable() {
    Live().push_back(this);
    Apply();
}

void LocalizedText::OnDisable() {
    std::erase(Live(), this);
}

void LocalizedText::Apply() {
    if (auto* text = GetComponent<Text>()) text->text = Pick(en, zh);
}

void LocalizedText::RefreshAll() {
    for (LocalizedText* label : Live()) label->Apply();
}

// A label without a Chinese text keeps its English one.
const std::string& LocalizedText::Pick(const std::string& english, const std::string& chinese) {
    bool chineseWanted = GameSettings::CurrentLanguage() == GameSettings::Language::Chinese;
    return chineseWanted && !chinese.empty() ? chinese : english;
}
