// PETALYX's jobs that write data files, as the crash and fault tests run
// them: each from start-up, on a small shop, with its keys.
#pragma once

#include <string>
#include <vector>

#include "support/job_checks.h"

namespace px {

// The shop the jobs start from: three accounts out of print order (JONES,
// SMITH, ADAMS) with an order each, settings, last printing in February.
void write_small_shop(const TempDir& dir);

// PETALYX from start-up with these keys; every screen it showed. With
// `stop_at_failure` the run ends at the first screen that reports a
// failure, so the keys left are not typed into screens they were not meant for.
std::string run_petalyx_with_keys(const TempDir& dir, const std::string& keys,
                                  bool stop_at_failure = false);

// Every job: first-run configuration, a rewrite of an unusable CONFIG.DAT,
// a new account, a payment, an order, three orders in a row, the editor
// (and its name change carrying three transactions), the deletion of an
// account with a balance, the statement run (also over a stale NAMES2.DAT,
// removing a deleted account into DELETED.DAT, and with the print order of
// an earlier run, replaced with NAMES.DAT as one), the statement printing
// with its INVDATE.DAT, and the backup to drive A.
std::vector<Job> petalyx_jobs();

}  // namespace px
