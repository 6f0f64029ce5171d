// A language is data: a catalogue made at test time and one line in the language list change
// the delivery game's and the town builder's texts, with no code change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "builder/builder_components.h"
#include "builder/builder_feedback.h"
#include "builder/game_manager.h"
#include "core/language.h"
#include "engine/app/engine.h"
#include "engine/audio/audio_module.h"
#include "engine/i18n/catalogue.h"
#include "engine/i18n/translations.h"
#include "engine/io/read_file.h"
#include "engine/io/data_path.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_node.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "logic/logic_components.h"
#include "tests/temp_dir.h"
#include "ui/presentation_components.h"

namespace {

namespace fs = std::filesystem;

const char* PseudoCatalogue = R"(msgid ""
msgstr ""
"Project-Id-Version: tarvo\n"
"PO-Revision-Date: 2026-12-31 00:00+0000\n"
"Last-Translator: tests\n"
"Language-Team: tests\n"
"Language: xx\n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"

msgctxt "language"
msgid "English"
msgstr "Pseudo"

msgid "Settings"
msgstr "[Šéţţîñĝš]"

msgid "Undo"
msgstr "[Úñðö]"

msgid "A road is already here"
msgstr "[À ŕöåð îš åļŕéåðý ĥéŕé]"
)";

struct PseudoLanguage : ::testing::Test {
    TempDir dir;
    std::unique_ptr<SettingsStore> store = SettingsStore::InMemory("test");

    PseudoLanguage() {
        SettingsStore::SetMain(store.get());
        Screen::SetSize(1280, 720);
        RegisterUIComponents();
        RegisterRenderComponents();
        RegisterAudioComponents();
        RegisterPhysicsComponents();
        RegisterPresentationComponents();
        RegisterLogicComponents();
        RegisterBuilderComponents();
    }
    ~PseudoLanguage() override {
        Translations::Reload(DataPath::Of("locale"));
        Translations::Use(0);
        SettingsStore::SetMain(nullptr);
    }

    // The build's languages, and "xx" added the way a translator adds one.
    void AddPseudoLanguage() {
        fs::create_directories(dir / "locale");
        for (auto& entry : fs::directory_iterator(DataPath::Of("locale")))
            fs::copy_file(entry.path(), dir / "locale" / entry.path().filename());
        std::ofstream(dir / "locale/LINGUAS", std::ios::app) << "xx\n";
        std::ofstream(dir / "xx.po") << PseudoCatalogue;
        std::string msgfmt = "msgfmt --check -o '" + (dir / "locale/xx.mo").string() + "' '" +
                             (dir / "xx.po").string() + "'";
        ASSERT_EQ(std::system(msgfmt.c_str()), 0) << msgfmt;
        Translations::Reload(dir / "locale");
    }

    static std::string Label(Engine& engine, const char* path) {
        SceneNode* node = engine.GetScene().FindPath(path);
        Text* text = node ? node->GetComponent<Text>() : nullptr;
        return text ? text->text : "(no label at " + std::string(path) + ")";
    }
};

TEST_F(PseudoLanguage, AddedCatalogueChangesBothModesTexts) {
    AddPseudoLanguage();
    const auto& languages = Translations::Languages();
    ASSERT_EQ(languages.size(), 3u);
    EXPECT_EQ(languages[0].name, "English");
    EXPECT_EQ(languages[1].name, "中文");
    EXPECT_EQ(languages[2].code, "xx");
    EXPECT_EQ(languages[2].name, "Pseudo");

    {
        Engine delivery;
        std::vector<std::string> errors;
        ASSERT_TRUE(
            SceneLoader::Load(DataPath::Of("delivery.json").string(), delivery.GetScene(), &errors))
            << (errors.empty() ? "" : errors[0]);
        delivery.RunFrames(1, 1.0f / 60);
        const char* settings = "/Canvas/SplashPanel/SettingsButton/Label";
        EXPECT_EQ(Label(delivery, settings), "Settings");
        GameLanguage::Set(2);
        EXPECT_EQ(store->GetInt(GameLanguage::Key, -1), 2);
        EXPECT_EQ(Label(delivery, settings), "[Šéţţîñĝš]");
        // A text the catalogue lacks stays English.
        EXPECT_EQ(Label(delivery, "/Canvas/SplashPanel/Title"), "Tarvo Delivery");
        // Chinese comes back from its own catalogue.
        GameLanguage::Set(1);
        EXPECT_EQ(Label(delivery, settings), "设置");
    }
    EXPECT_EQ(Tr("A road is already here"), "这里已经有路了");

    // The town builder reads the same choice, and the switch walks the whole list.
    Engine town;
    std::vector<std::string> errors;
    ASSERT_TRUE(SceneLoader::Load(DataPath::Of("town.json").string(), town.GetScene(), &errors))
        << (errors.empty() ? "" : errors[0]);
    town.RunFrames(1, 1.0f / 60);
    const char* undo = "/Canvas/UndoButton/Label";
    EXPECT_EQ(Label(town, undo), "撤销");
    GameLanguage::Next();
    EXPECT_EQ(Label(town, undo), "[Úñðö]");
    EXPECT_EQ(Tr("A road is already here"), "[À ŕöåð îš åļŕéåðý ĥéŕé]");
    GameLanguage::Next();
    EXPECT_EQ(Label(town, undo), "Undo");
}

// Every label the scenes and templates show has its Chinese text: a label added without one
// would stay English in a Chinese game.
TEST(Catalogues, EveryLabelOfTheScenesHasAChineseText) {
    std::string bytes, why;
    ASSERT_TRUE(FileRead::ReadCapped(DataPath::Of("locale/zh_CN.mo"), 8 << 20, bytes, &why)) << why;
    auto chinese = Catalogue::FromBytes(bytes, &why);
    ASSERT_TRUE(chinese) << why;
    std::vector<std::string> missing;
    size_t labels = 0;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            if (j.value("type", "") == "LocalizedText") {
                ++labels;
                std::string en = j["fields"].value("en", "");
                if (!chinese->Find(en)) missing.push_back(en);
            }
            for (auto& [key, value] : j.items()) walk(value);
        } else if (j.is_array()) {
            for (auto& value : j) walk(value);
        }
    };
    for (auto& entry : fs::recursive_directory_iterator(DataPath::Root())) {
        if (entry.path().extension() != ".json") continue;
        std::string text;
        ASSERT_TRUE(FileRead::ReadCapped(entry.path(), 32 << 20, text, &why)) << why;
        walk(nlohmann::json::parse(text));
    }
    EXPECT_GT(labels, 20u);
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// A label's English as the scene shows it before the language is applied is the English its
// translation is looked up by: a label copied from another and given a new text, but not a new
// LocalizedText, would show the old label's words in every language.
TEST(Catalogues, EveryTranslatedLabelLooksUpItsOwnText) {
    std::vector<std::string> mismatched;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            if (j.contains("components") && j["components"].is_array()) {
                std::string shown, looked;
                bool localized = false;
                for (const auto& c : j["components"]) {
                    if (!c.is_object() || !c.contains("fields")) continue;
                    if (c.value("type", "") == "Text") shown = c["fields"].value("text", "");
                    if (c.value("type", "") == "LocalizedText") {
                        localized = true;
                        looked = c["fields"].value("en", "");
                    }
                }
                if (localized && !shown.empty() && shown != looked)
                    mismatched.push_back(j.value("name", "?") + ": \"" + shown + "\" looks up \"" +
                                         looked + "\"");
            }
            for (auto& [key, value] : j.items()) walk(value);
        } else if (j.is_array()) {
            for (auto& value : j) walk(value);
        }
    };
    std::string text, why;
    for (auto& entry : fs::recursive_directory_iterator(DataPath::Root())) {
        if (entry.path().extension() != ".json") continue;
        ASSERT_TRUE(FileRead::ReadCapped(entry.path(), 32 << 20, text, &why)) << why;
        walk(nlohmann::json::parse(text));
    }
    EXPECT_EQ(mismatched, std::vector<std::string>{});
}

// Texts the code hands to the translator have their Chinese text too: every literal given to
// Tr() in the sources, and the builder's hint line in every mode (the hint is chosen by mode,
// so no literal names it at the call).
TEST(Catalogues, EveryTextTheCodeTranslatesHasAChineseText) {
    std::string bytes, why;
    ASSERT_TRUE(FileRead::ReadCapped(DataPath::Of("locale/zh_CN.mo"), 8 << 20, bytes, &why)) << why;
    auto chinese = Catalogue::FromBytes(bytes, &why);
    ASSERT_TRUE(chinese) << why;
    std::vector<std::string> texts;
    const std::regex literal(R"re(\bTr\("((?:[^"\\]|\\.)*)"\))re");
    for (const char* folder : {"app", "builder", "citygen", "core", "engine", "logic", "ui"}) {
        for (auto& entry : fs::recursive_directory_iterator(fs::path(TARVO_SOURCE_DIR) / folder)) {
            std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::string code;
            ASSERT_TRUE(FileRead::ReadCapped(entry.path(), 4 << 20, code, &why)) << why;
            for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m)
                texts.push_back((*m)[1].str());
        }
    }
    EXPECT_GT(texts.size(), 5u);
    for (BuilderMode mode : {BuilderMode::None, BuilderMode::Road, BuilderMode::House,
                             BuilderMode::Special, BuilderMode::Bulldoze})
        texts.push_back(BuilderFeedback::HintFor(mode));
    std::vector<std::string> missing;
    for (const std::string& text : texts)
        if (text.find('\\') == std::string::npos && !chinese->Find(text)) missing.push_back(text);
    EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace
