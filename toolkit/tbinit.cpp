// TBINIT: the video segment and the line editor's two cursor shapes, chosen
// from the start-up video mode by the one test VIDSEG also uses.
#include "toolkit/tbinit.h"

#include "toolkit/internal/startup_video.h"

namespace tk {

namespace {
struct CursorShapes {
    int16_t ovrTop, ovrBottom, insTop, insBottom;
};
// Monochrome cells have scan lines 0-13, colour cells 0-7.
constexpr CursorShapes kMono{0, 13, 5, 13};
constexpr CursorShapes kColour{0, 7, 4, 7};
}  // namespace

void TBINIT(int16_t& videoSeg, int16_t& ovrCursorTop, int16_t& ovrCursorBottom, int16_t& insCursorTop,
            int16_t& insCursorBottom) {
    const CursorShapes& d = detail::startsMonochrome() ? kMono : kColour;
    videoSeg = int16_t(detail::startupSegment());
    ovrCursorTop = d.ovrTop;
    ovrCursorBottom = d.ovrBottom;
    insCursorTop = d.insTop;
    insCursorBottom = d.insBottom;
}

}  // namespace tk
