// The plain reading of a stored amount lives in the store
// (store/field_cents.h), where the satellites' whole-file jobs use it too.
#pragma once

#include "store/field_cents.h"

namespace px::exporting {
using px::plain_cents;
using px::plain_cents_by_bytes;
}  // namespace px::exporting
