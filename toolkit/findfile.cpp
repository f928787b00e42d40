// FINDFILE (see findfile.h). Its disk transfer area is the data segment's
// (dseg::kDta) and stays set after the call; the search position lives there
// between a find first and the find next calls that follow.
#include "toolkit/findfile.h"

#include "pc/data_segment.h"
#include "dos/dos_files.h"
#include "pc/machine.h"
#include "toolkit/internal/dos_frame.h"

namespace tk {

void FINDFILE(const std::string& fileSpec, int16_t& attr, std::string& name, int16_t func, int16_t& result) {
    pc::Machine& m = pc::machine();
    const uint16_t seg = m.dataSegment();
    detail::CriticalErrorFrame frame;

    pc::Regs r;
    r.ax = 0x1A00;
    r.ds = seg;
    r.dx = pc::dseg::kDta;
    frame.call(r);

    r = {};
    if (func == 1) {
        r.ax = 0x4E00;
        r.cx = uint16_t(attr);
        detail::textForDos(fileSpec, r);
    } else if (func == 2) {
        r.ax = 0x4F00;
    } else {
        result = 257;
        return;
    }
    result = frame.call(r);
    if (result != 0) return;
    for (size_t i = 0; i < pc::dta::kNameSize && i < name.size(); ++i)
        name[i] = char(m.peek(seg, uint16_t(pc::dseg::kDta + pc::dta::kName + i)));
    attr = m.peek(seg, uint16_t(pc::dseg::kDta + pc::dta::kAttribute));
}

}  // namespace tk
