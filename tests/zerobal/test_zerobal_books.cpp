// The books after a clearing: the journal exported before a clearing and
// the one exported after it give every record the same entry, byte for
// byte, since the records the clearing changed are read as they were kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "batch/batch.h"
#include "batch/export.h"
#include "clearing_shop.h"

namespace px {
namespace {

std::string journal_of(const TempDir& shop, const std::string& write_off = "") {
    TempDir out;
    exporting::Options options;
    options.format = exporting::Format::ledger;
    options.data_dir = shop.path();
    options.output = out / "shop.journal";
    if (!write_off.empty()) options.write_off_account = write_off;
    EXPECT_EQ(run_export(options), 0);
    return out.read("shop.journal");
}

// The journal without its write-offs and their account: the entries of
// the records alone.
std::string without_write_offs(std::string journal, const std::string& account) {
    const std::string declared = "account " + account + "\n";
    if (auto at = journal.find(declared); at != std::string::npos)
        journal.erase(at, declared.size());
    for (std::size_t at; (at = journal.find(" balance cleared\n")) != std::string::npos;) {
        const std::size_t start = journal.rfind("\n\n", at) + 2;
        journal.erase(start, journal.find("\n\n", at) + 2 - start);
    }
    return journal;
}

TEST(ClearingBooks, EntriesExportedBeforeAClearingStayTheSame) {
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        const char* keys;
    };
    const Case cases[] = {
        {"one account", {"SMI", "J"}, "Y "},
        {"all accounts", {"WIPE UP", "", ""}, " "},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        r.shop();
        const std::string before = journal_of(r.dir);
        r.lines(c.typed).fake.type(c.keys);
        r.run();
        ASSERT_NE(r.dir.read("MASTER.DAT"), record_file(shop_transactions())) << c.name;
        EXPECT_EQ(without_write_offs(journal_of(r.dir), "Expenses:Bad Debts"), before) << c.name;
        // Without the kept records the cleared entries are lost: what the
        // history is for.
        std::filesystem::remove(r.dir / "CLEARED.DAT");
        EXPECT_NE(without_write_offs(journal_of(r.dir), "Expenses:Bad Debts"), before) << c.name;
    }
}

// Each balance the clearing set to zero is an entry on the day of the
// clearing, after that day's entries, taking the card's balance off the
// receivable to the write-off account, which the head declares; a zero
// balance gives none.
TEST(ClearingBooks, EveryClearedBalanceIsWrittenOffOnTheDayOfTheClearing) {
    ClearingRun r;
    r.shop();
    r.lines({"SMI", "J"}).fake.type("Y ");
    r.run();
    const std::string journal = journal_of(r.dir, "Expenses:Written Off");
    EXPECT_TRUE(
        journal.ends_with("1994-03-06 (4) VASE\n"
                          "    Assets:Receivable:JACKSON SMIRNOFF          $12.50\n"
                          "    Income:Sales                                $-10.00\n"
                          "    Liabilities:Sales Tax                       $-0.50\n"
                          "    Income:Delivery                             $-2.00\n"
                          "\n"
                          "1994-03-15 balance cleared\n"
                          "    Expenses:Written Off                        $26.00\n"
                          "    Assets:Receivable:SMITH JOHN                $-26.00\n"
                          "\n"
                          "1994-03-15 balance cleared\n"
                          "    Expenses:Written Off                        $-3.00\n"
                          "    Assets:Receivable:SMITHERS JOAN             $3.00\n"
                          "\n"))
        << journal;
    EXPECT_NE(
        journal.find("account Assets:Receivable:SMITHERS JOAN\naccount Expenses:Written Off\n\n"),
        std::string::npos)
        << journal;
    // A clearing dated before records entered after it: its write-off
    // stands among them by date.
    TempDir later;
    later.write("NAMES.DAT", r.dir.read("NAMES.DAT"));
    later.write("CLEARED.DAT", r.dir.read("CLEARED.DAT"));
    TransactionFields april = mary_lilies;
    april.date = "04-01-1994";
    later.write("MASTER.DAT",
                r.dir.read("MASTER.DAT") + record_file(std::vector<TransactionFields>{april}));
    const std::string with_april = journal_of(later);
    const std::size_t write_off = with_april.find("1994-03-15 balance cleared");
    const std::size_t entry = with_april.find("1994-04-01 (7) LILIES");
    ASSERT_NE(write_off, std::string::npos);
    ASSERT_NE(entry, std::string::npos);
    EXPECT_LT(write_off, entry);
    EXPECT_LT(with_april.find("1994-03-06 (4) VASE"), write_off);
}

}  // namespace
}  // namespace px
