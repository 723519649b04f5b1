// The batch options read whole before any is judged: the same options in
// any order ask for the same command, or give the same usage error.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "batch_run.h"

namespace px {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// What a command line asked for, as a text to compare whole.
std::string asked(const BatchCommand& c) {
    using K = BatchCommand::Kind;
    if (c.kind == K::usage_error) return "usage: " + c.error;
    std::string out = c.kind == K::export_books   ? "export"
                      : c.kind == K::check        ? "check"
                      : c.kind == K::aging_report ? "aging"
                                                  : "terminal";
    out += " data=" + c.data_dir.string() + (c.data_given ? "" : " (not given)");
    out += " export-data=" + c.export_options.data_dir.string();
    out += " format=" + std::to_string(static_cast<int>(c.export_options.format));
    out += " output=" + c.export_options.output.value_or("-").string();
    out += " dialect=" + std::to_string(static_cast<int>(c.export_options.csv_dialect));
    out += " as-of=" + c.as_of.value_or("-");
    out += " report=" + std::to_string(static_cast<int>(c.report_format));
    return out;
}

TEST(BatchOptions, EveryOrderOfTheSameOptionsGivesTheSameAnswer) {
    struct Case {
        Options options;
        std::string answer;  // what every order of them gives
    };
    const std::vector<Case> cases = {
        // Two faulty values: the first in the help's order is told.
        {{{"--report", "aging"}, {"--as-of", "13-45-1994"}, {"--format", "pdf"}},
         "usage: --as-of 13-45-1994 is not a date MM-DD-YYYY"},
        {{{"--report", "aging"}, {"--csv-dialect", "tsv"}, {"--format", "pdf"}},
         "usage: unknown report format 'pdf' (formats: text, csv)"},
        {{{"--export", "csv-accounts"}, {"--csv-dialect", "tsv"}, {"--as-of", "12/31/1994"}},
         "usage: --as-of 12/31/1994 is not a date MM-DD-YYYY"},
        // The command's own value before the shared options.
        {{{"--export", "pdf"}, {"--as-of", "13-45-1994"}, {"--csv-dialect", "tsv"}},
         "usage: unknown format 'pdf' (formats: ledger, csv-accounts, csv-transactions)"},
        {{{"--report", "weekly"}, {"--format", "pdf"}},
         "usage: unknown report 'weekly' (reports: aging)"},
        // Options that go with another command: the first of the help's order.
        {{{"--check", ""}, {"--format", "csv"}, {"--as-of", "01-01-1995"}},
         "usage: --as-of goes with --report aging"},
        {{{"--check", ""}, {"--csv-dialect", "excel"}, {"--output", "x"}},
         "usage: --output goes with --export"},
        {{{"--export", "ledger"}, {"--csv-dialect", "excel"}, {"--format", "csv"}},
         "usage: --format goes with --report aging"},
        {{{"--export", "ledger"}, {"--csv-dialect", "excel"}, {"--data", "shop"}},
         "usage: --csv-dialect goes with a CSV export or --report aging --format csv"},
        // A value is echoed without its control characters, in every message.
        {{{"--export", "csv-accounts"}, {"--csv-dialect", "ex\x1b[2Jcel"}},
         "usage: unknown CSV dialect 'ex?[2Jcel' (dialects: rfc4180, excel)"},
        // Whole commands.
        {{{"--report", "aging"},
          {"--data", "shop"},
          {"--as-of", "12-31-1994"},
          {"--format", "csv"},
          {"--csv-dialect", "excel"}},
         "aging data=shop export-data=shop format=0 output=- dialect=1 as-of=12-31-1994 report=1"},
        {{{"--export", "csv-transactions"},
          {"--data", "shop"},
          {"--output", "out.csv"},
          {"--csv-dialect", "excel"}},
         "export data=shop export-data=shop format=2 output=out.csv dialect=1 as-of=- report=0"},
        {{{"--data", "shop"}, {"--check", ""}},
         "check data=shop export-data=shop format=0 output=- dialect=0 as-of=- report=0"},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> order(c.options.size());
        std::iota(order.begin(), order.end(), 0);
        do {
            Options given;
            std::string shown;
            for (std::size_t i : order) {
                given.push_back(c.options[i]);
                shown += c.options[i].first + " " + c.options[i].second + " ";
            }
            EXPECT_EQ(asked(batch_command_of(given)), c.answer) << shown;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// The statements as PDF take --data alone: whatever else comes, in any
// order, the same option is named (the first in the help's order), and
// nothing is written.
TEST(BatchOptions, WhatGoesNotWithTheStatementsAsPdfIsNamedInAnyOrder) {
    TempDir dir;
    const std::vector<std::vector<std::string>> given = {
        {"--statements-pdf", (dir.path() / "pdfs").string()},
        {"--as-of", "01-01-1995"},
        {"--output", (dir.path() / "x").string()}};
    std::vector<std::size_t> order = {0, 1, 2};
    do {
        std::vector<std::string> args;
        for (std::size_t i : order) args.insert(args.end(), given[i].begin(), given[i].end());
        const Streams run = run_petalyx_caught(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "petalyx: --output does not go with --statements-pdf\n"
                  "Try 'petalyx --help' for more information.\n")
            << args[0] << " " << args[2] << " " << args[4];
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace px
