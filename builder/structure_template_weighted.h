// A building template with its relative chance of being drawn.
#pragma once

#include "engine/scene/field.h"

struct StructureTemplateWeighted {
    TemplateRef nodeTemplate;
    float weight = 0;  // relative chance; 0 never draws it

    void Reflect(FieldVisitor& v) {
        v.Field("nodeTemplate", nodeTemplate);
        v.Field("weight", weight);
    }
};
