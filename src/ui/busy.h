#pragma once

namespace ui {

// The hourglass pointer for the life of the object; nests.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Positions and sizes are given in twips: 1440 to the inch, 15 to a pixel at 96 dpi.
constexpr int twips(int t) { return (t >= 0 ? t + 7 : t - 7) / 15; }

} // namespace ui
