// Placeholder until this function group is built.
#include "petalyx/petalyx.h"

namespace px {

Next statement_run(Petalyx&) { return Next::to(function_not_available); }

}  // namespace px
