// Month end: the statement run (the accounts sorted, the deleted ones taken
// out) and the printing of the statements and their run totals.
#pragma once

#include "petalyx/petalyx.h"

namespace px {

Next statement_run(Petalyx& ctx);
Next print_statements(Petalyx& ctx);

}  // namespace px
