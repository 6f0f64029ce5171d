/*
 * Exposes the two scene references under their field names.
 */
#include "ui/test.h"

void Test::Reflect(FieldVisitor& v) {
    v.Field("playerT", playerT);
    v.Field("uiController", uiController);
}
