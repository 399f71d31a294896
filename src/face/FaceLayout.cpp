/*
 * Places each face key on a grid of 185 x 140 cells, 235 units apart across and 230 down, from
 * (50, 510).
 */
#include "face/FaceLayout.h"

#include "face/CalcContainer.h"

namespace k7q::FaceLayout {

DesignRect KeyRect(int index) {
    const int code = CalcContainer::Code(index);
    if (code < 0) return {};
    // Digits sit in the right-hand block: 7 8 9 / 4 5 6 / 1 2 3 / 0.
    int row = 0, col = 0;
    if (code >= 1 && code <= 9) {
        row = 3 - (code - 1) / 3;
        col = 7 + (code - 1) % 3;
    } else if (code == 0) {
        row = 4;
        col = 7;
    } else if (code == 48 || code == 49) {
        row = 4;
        col = code - 40;
    } else {
        row = code / 10;
        // Other codes take the row from the tens and the column from the units, a unit of 0
        // meaning column 10: code 36 gives row 3, column 6, so x = 50 + 235 x 5 = 1225.
        col = code % 10 == 0 ? 10 : code % 10;
    }
    DesignRect r{50 + 235 * (col - 1), 510 + 230 * (row - 1), 185, 140};
    if (code == 36) r.h = 370;
    return r;
}

} // namespace k7q::FaceLayout
