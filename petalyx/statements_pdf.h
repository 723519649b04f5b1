// `petalyx --statements-pdf FOLDER [--data DIR]`: the month-end statements
// and the run totals as PDF files, one per customer, from the command line.
// It prints what the month-end printing would print now (accounts in print
// order, the deleted ones left out) and changes no file of the shop: not
// NAMES.DAT, not INVDATE.DAT. It reads under the shared hold of the folder.
//
//   petalyx --statements-pdf ~/statements --data /srv/shop
//   -> ~/statements/SMITH_JOHN_03-15-1994.pdf ... RUN_TOTALS_03-15-1994.pdf
#pragma once

#include <filesystem>

namespace px {

// Writes the PDF files into `folder` (made when missing) from the shop in
// `data_dir`; the exit status: 0 written, 1 the data could not be read or
// a file not written. Messages on standard output and standard error.
int run_statements_pdf(const std::filesystem::path& folder, const std::filesystem::path& data_dir);

}  // namespace px
