// Placeholder until this function group is built.
#include "petalyx/petalyx.h"

namespace px {

Next show_account_card(Petalyx&) { return Next::to(function_not_available); }

Next enter_payment(Petalyx&) { return Next::to(function_not_available); }

Next enter_order(Petalyx&) { return Next::to(function_not_available); }

}  // namespace px
