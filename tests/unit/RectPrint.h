// Rectangles as GoogleTest prints them in a failure: (Left, Top, Right, Bottom).
#pragma once

#include "platform/Types.h"

#include <ostream>

namespace vcl {
inline std::ostream& operator<<(std::ostream& out, const TRect& r) {
    return out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}
} // namespace vcl
