// Text label fields.
#include "engine/ui/text.h"

// Passes the label's own fields to the visitor after the base graphic's, naming the alignments in
// the order the enum declares them.
void Text::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v.Field("text", text);
    v.Field("font", font);
    v.Field("fontSize", fontSize);
    v.Field("lineSpacing", lineSpacing);
    v.Field("alignment", alignment,
            {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
             "LowerLeft", "LowerCenter", "LowerRight"});
}
