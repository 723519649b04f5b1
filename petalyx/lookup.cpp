// Placeholder until this function group is built.
#include "petalyx/petalyx.h"

namespace px {

Next lookup_account(Petalyx&) { return Next::to(function_not_available); }

Next new_account_form(Petalyx&) { return Next::to(function_not_available); }

}  // namespace px
