// The summing read over threads lives in the store (store/record_ranges.h),
// where the satellites' whole-file jobs use it too.
#pragma once

#include "store/record_ranges.h"

namespace px::exporting {
using px::in_ranges;
using px::record_ranges;
using px::RecordRange;
}  // namespace px::exporting
