// The targets of the panels' controls: show the stick, or end a level with a reset
// followed by the next level or a restart.
#pragma once

#include "engine/scene/component.h"

class PanelHandler final : public Component {
    TARVO_COMPONENT("PanelHandler")
public:
    // Shows the stick's node; `level` is not read.
    void OnClickStartBtn(int level);
    // OnLevelReset, then OnStartNextLevel.
    void OnClickNextLevel();
    // OnLevelReset, then OnLevelRestart.
    void OnClickResetLevel();
};
