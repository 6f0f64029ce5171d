// Text form of a grid point.
#include "builder/point.h"

#include <ostream>

std::string Point::ToString() const {
    return "P(" + std::to_string(X) + ", " + std::to_string(Y) + ")";
}

std::ostream& operator<<(std::ostream& out, Point p) {
    return out << p.ToString();
}
