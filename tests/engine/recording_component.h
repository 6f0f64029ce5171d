// A component that writes every hook it receives into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

// Each lifecycle hook of a Recording component appends one line, its label, a dot and the hook's
// name (as in "a.Update"), to the Journal it points at, and tests read the order and number of
// calls back from those lines. Components can share one journal but do not own it, so it must
// outlive them: OnDestroy still writes to it. While the pointer is null, hooks leave no trace.
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    int Count(const std::string& s) const {
        int n = 0;
        for (auto& l : lines) n += (l == s);
        return n;
    }
    int IndexOf(const std::string& s) const {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == s) return int(i);
        return -1;
    }
};

class Recording : public Component {
    TARVO_COMPONENT("Test::Recording")
public:
    Journal* journal = nullptr;
    std::string label;
    Ref<SceneNode> target;
    Ref<Recording> peer;
    int number = 0;
    bool throwInUpdate = false;

    void Reflect(FieldVisitor& v) override {
        v.Field("label", label);
        v.Field("target", target);
        v.Field("peer", peer);
        v.Field("number", number);
    }

    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override {
        // Logged before the throw, so an Update that fails still leaves its line.
        Log("Update");
        if (throwInUpdate) throw std::runtime_error("boom");
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }

private:
    void Log(const char* hook) {
        if (journal) journal->Add(label + "." + hook);
    }
};
