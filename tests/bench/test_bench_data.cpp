// The benchmarks' shop is data every reader takes whole: each amount of
// every record is read to the end of its text, and the balances stored are
// the ones the records add up to. A cut field ("9.100001E") would have the
// benchmarks measure a damaged shop.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "store/records.h"
#include "support/fake_platform.h"
#include "text/numbers.h"

namespace px {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string trimmed(std::string_view field) {
    const auto first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = field.find_last_not_of(' ');
    return std::string(field.substr(first, last - first + 1));
}

// The text of a number field read whole; an unfilled field (bytes 0, as a
// balance-forward record leaves them) is fine too.
::testing::AssertionResult read_whole(std::string_view field) {
    if (field.find_first_not_of('\0') == std::string_view::npos)
        return ::testing::AssertionSuccess();
    const std::string text = trimmed(field);
    if (!text.empty() && number_text_length(text) == text.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << std::string(field) << "\" is not read whole";
}

struct Shape {
    std::int64_t records, accounts;
    bool balance_forward_first;
};

class BenchData : public ::testing::TestWithParam<Shape> {};

TEST_P(BenchData, EveryGeneratedRecordIsReadWholeAndAddsUpToItsBalance) {
    const Shape shape = GetParam();
    TempDir dir;
    const auto master = dir.path() / "MASTER.DAT";
    const auto names = dir.path() / "NAMES.DAT";
    const std::vector<float> balances =
        bench::write_master(master, shape.records, shape.accounts, shape.balance_forward_first);
    bench::write_names(names, shape.accounts, balances);

    RecordFile transactions = RecordFile::open_existing(master, TransactionRecord::size);
    ASSERT_EQ(transactions.whole_count(), shape.records);
    EXPECT_EQ(transactions.trailing_bytes(), 0u);
    std::int64_t bad = 0;
    std::map<std::string, std::string> last_balance;  // by last and first name
    transactions.scan([&](std::int64_t n, std::string_view bytes) {
        const TransactionRecord t = TransactionRecord::decode(bytes);
        last_balance[t.last_name + t.first_name] = t.balance;
        for (const std::string* field :
             {&t.charge, &t.tax, &t.delivery, &t.payment, &t.quantity, &t.balance}) {
            const auto whole = read_whole(*field);
            if (!whole && ++bad <= 5) ADD_FAILURE() << "record " << n << ": " << whole.message();
        }
    });
    EXPECT_EQ(bad, 0);

    RecordFile accounts = RecordFile::open_existing(names, AccountRecord::size);
    ASSERT_EQ(accounts.whole_count(), shape.accounts);
    accounts.scan([&](std::int64_t n, std::string_view bytes) {
        const AccountRecord a = AccountRecord::decode(bytes);
        EXPECT_TRUE(read_whole(a.balance)) << "account " << n;
        // The account's stored balance is the one its last record leaves.
        const auto last = last_balance.find(a.last_name + a.first_name);
        ASSERT_NE(last, last_balance.end()) << "account " << n << " has no transaction";
        EXPECT_EQ(text_to_number(a.balance), text_to_number(last->second)) << "account " << n;
    });
}

// Enough records that the old generator cut about twenty of them.
INSTANTIATE_TEST_SUITE_P(Shapes, BenchData,
                         ::testing::Values(Shape{120'000, 5'000, false}, Shape{20'000, 300, true}));

// A shop kept in the cache is the shop generated afresh, byte for byte,
// whether it was made by this run or copied from an earlier one; one of
// another shape, or one whose records are no longer the generator's, is
// not used.
TEST(BenchShopCache, AKeptShopHasTheBytesOfAFreshOne) {
    TempDir dir;
    const auto cache = dir.path() / "cache";
    for (const Shape shape : {Shape{3'000, 40, false}, Shape{2'000, 300, true}}) {
        SCOPED_TRACE(std::to_string(shape.records) + " / " + std::to_string(shape.accounts));
        std::vector<std::filesystem::path> shops;
        for (const char* name : {"fresh", "made", "copied"}) {
            shops.push_back(dir.path() / (std::string(name) + std::to_string(shape.records)));
            std::filesystem::create_directory(shops.back());
        }
        bench::write_shop(shops[0], shape.records, shape.accounts, shape.balance_forward_first, {});
        bench::write_shop(shops[1], shape.records, shape.accounts, shape.balance_forward_first,
                          cache);
        bench::write_shop(shops[2], shape.records, shape.accounts, shape.balance_forward_first,
                          cache);
        TempDir by_hand;
        const auto balances = bench::write_master(by_hand / "MASTER.DAT", shape.records,
                                                  shape.accounts, shape.balance_forward_first);
        bench::write_names(by_hand / "NAMES.DAT", shape.accounts, balances);
        for (const char* file : {"MASTER.DAT", "NAMES.DAT"}) {
            const std::string bytes = by_hand.read(file);
            ASSERT_FALSE(bytes.empty());
            for (const auto& shop : shops)
                EXPECT_TRUE(read_file(shop / file) == bytes) << shop << "/" << file;
        }
    }
    // One kept shop per shape, and nothing left from their making.
    std::set<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(cache))
        kept.insert(entry.path().filename().string());
    EXPECT_EQ(kept.size(), 2u);

    // A kept shop that the generator no longer makes is made again.
    const auto stale = cache / *kept.begin();
    std::string master = read_file(stale / "MASTER.DAT");
    master[0] = master[0] == 'Z' ? 'Y' : 'Z';
    {
        std::ofstream out(stale / "MASTER.DAT", std::ios::binary | std::ios::trunc);
        out << master;
    }
    const bool forward = kept.begin()->find("forward") != std::string::npos;
    const Shape shape = forward ? Shape{2'000, 300, true} : Shape{3'000, 40, false};
    const auto again = dir.path() / "again";
    std::filesystem::create_directory(again);
    bench::write_shop(again, shape.records, shape.accounts, forward, cache);
    TempDir fresh;
    bench::write_shop(fresh.path(), shape.records, shape.accounts, forward, {});
    EXPECT_TRUE(read_file(again / "MASTER.DAT") == fresh.read("MASTER.DAT"));
    EXPECT_TRUE(read_file(stale / "MASTER.DAT") == fresh.read("MASTER.DAT"));
}

}  // namespace
}  // namespace px
