// The summing read over threads lives in the store (store/record_ranges.h),
// where the satellites' whole-file jobs use it too.
#pragma once

#include "store/record_ranges.h"

namespace px::exporting {
using px::in_ranges;
using px::RangeCents;
using px::record_ranges;
using px::RecordRange;
using px::scan_blocks;
}  // namespace px::exporting
