// The utilities: the backup to drive A, deleting and listing accounts, and
// the gates and launchers of the satellite programs (the new-year rebuild,
// the month report, the balance clearing, the repair).
#pragma once

#include "petalyx/petalyx.h"

namespace px {

Next run_backup(Petalyx& ctx);
Next delete_account(Petalyx& ctx);
Next list_accounts(Petalyx& ctx);

Next new_year_gate(Petalyx& ctx);
Next start_month_report(Petalyx& ctx);
Next start_balance_clearing(Petalyx& ctx);
Next repair_gate(Petalyx& ctx);

}  // namespace px
