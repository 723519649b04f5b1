// How many threads the export formats on.
#include "batch/pieces.h"

#include <algorithm>
#include <thread>

namespace px::exporting {

unsigned export_workers() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors <= 1 ? 0 : std::min(processors, 4u);
}

}  // namespace px::exporting
