/*
 * Holds the single HallContext, built on first use; reset() overwrites it with a default one.
 */
#include "hall/foundation/hallcontext.h"

namespace velmora::hall {

HallContext& HallContext::instance() {
    static HallContext context;
    return context;
}

void HallContext::reset() {
    instance() = HallContext();
}

}  // namespace velmora::hall
