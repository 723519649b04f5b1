// The books after a clearing: the journal exported before a clearing and
// the one exported after it give every record the same entry, byte for
// byte, since the records the clearing changed are read as they were kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "clearing_shop.h"
#include "export/batch.h"
#include "export/export.h"

namespace px {
namespace {

std::string journal_of(const TempDir& shop) {
    TempDir out;
    exporting::Options options;
    options.format = exporting::Format::ledger;
    options.data_dir = shop.path();
    options.output = out / "shop.journal";
    EXPECT_EQ(run_export(options), 0);
    return out.read("shop.journal");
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
        EXPECT_EQ(journal_of(r.dir), before) << c.name;
        // Without the kept records the cleared entries are lost: what the
        // history is for.
        std::filesystem::remove(r.dir / "CLEARED.DAT");
        EXPECT_NE(journal_of(r.dir), before) << c.name;
    }
}

}  // namespace
}  // namespace px
