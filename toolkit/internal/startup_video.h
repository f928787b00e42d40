// The toolkit's view of the display at start-up: the equipment byte's video
// bits (11b: the monochrome 80 x 25 mode). VIDSEG, TBINIT and VIDEOID all
// decide "monochrome" here, so the segment and the cursor shapes agree.
#pragma once
#include "pc/bda.h"

namespace tk::detail {

inline bool startsMonochrome() {
    uint8_t equipment = pc::bda::peek(pc::machine(), pc::bda::kEquipment);
    return (equipment & pc::bda::kEquipmentVideoMask) == pc::bda::kEquipmentVideoMono;
}

}  // namespace tk::detail
