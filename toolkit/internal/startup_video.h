// The toolkit's view of the display at start-up: the equipment byte's video
// bits (11b: the monochrome 80 x 25 mode). VIDSEG, TBINIT and VIDEOID all
// decide "monochrome" here, so the segment and the cursor shapes agree.
#pragma once
#include "pc/bda.h"

namespace tk::detail {

// Text memory of the two kinds of display.
constexpr uint16_t kMonoSegment = 0xB000, kColourSegment = 0xB800;

inline bool startsMonochrome() {
    uint8_t equipment = pc::bda::peek(pc::machine(), pc::bda::kEquipment);
    return (equipment & pc::bda::kEquipmentVideoMask) == pc::bda::kEquipmentVideoMono;
}

// The text segment of the start-up display.
inline uint16_t startupSegment() { return startsMonochrome() ? kMonoSegment : kColourSegment; }

}  // namespace tk::detail
