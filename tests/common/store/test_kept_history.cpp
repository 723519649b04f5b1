// The kept years: the archives the new-year rebuild filed away, found in
// year order whatever the case of their names, and nothing else taken for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/kept_history.h"
#include "support/temp_dir.h"

namespace px {
namespace {

TEST(KeptYears, ArchivesInYearOrderAndNothingElse) {
    TempDir dir;
    for (const char* name : {"MASTER.1995", "master.1994", "MASTER.1994.2", "CLEARED.1994",
                             "cleared.1994.2", "MASTER.DAT", "MASTER.OLD", "MASTER.19",
                             "MASTER.1994.1", "MASTER.1994.x", "MASTER.19945", "CLEARED.1996"})
        dir.write(name, "");
    const std::vector<KeptYear> years = kept_years(dir.path());
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years[0].year, 1994);
    EXPECT_EQ(years[0].number, 1);
    EXPECT_EQ(years[0].transactions.filename(), "master.1994");
    EXPECT_EQ(years[0].cleared.filename(), "CLEARED.1994");
    EXPECT_EQ(years[1].year, 1994);
    EXPECT_EQ(years[1].number, 2);
    EXPECT_EQ(years[1].transactions.filename(), "MASTER.1994.2");
    EXPECT_EQ(years[1].cleared.filename(), "cleared.1994.2");
    EXPECT_EQ(years[2].year, 1995);
    EXPECT_TRUE(years[2].cleared.empty());  // a year without clearings
}

TEST(KeptYears, NoneInAFolderWithoutArchivesOrMissing) {
    TempDir dir;
    dir.write("MASTER.DAT", "");
    EXPECT_TRUE(kept_years(dir.path()).empty());
    EXPECT_TRUE(kept_years(dir / "GONE").empty());
}

}  // namespace
}  // namespace px
