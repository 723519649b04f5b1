// Printing with join and zone joiners on the printer, the screen and files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screen/screen_out.h"
#include "support/fake_platform.h"
#include "text/print_zones.h"

namespace px {
namespace {

// Printer output captured from the fake platform.
struct PrinterFixture : ::testing::Test {
    TempDir dir;
    FakePlatform fake{dir.path()};
    std::unique_ptr<PrintJob> job = fake.open_print_job("test");
    PrinterOut out{*job};
};

TEST_F(PrinterFixture, ZonesAdvanceToTheNextFourteenColumnStop) {
    struct ZoneCase {
        int from;  // column before the zone joiner
        int to;    // column after it; 1 means the line was ended
    };
    const std::vector<ZoneCase> cases = {{1, 15},  {2, 15},  {14, 15}, {15, 29}, {28, 29}, {43, 57},
                                         {44, 57}, {56, 57}, {57, 1},  {60, 1},  {80, 1}};
    for (const auto& c : cases) {
        fake.printed.clear();
        out.end_line();
        out.text(std::string(static_cast<std::size_t>(c.from - 1), 'x'));
        ASSERT_EQ(out.column(), c.from);
        fake.printed.clear();
        out.zone();
        EXPECT_EQ(out.column(), c.to) << "from " << c.from;
        const std::string expected =
            c.to == 1 ? "\r\n" : std::string(static_cast<std::size_t>(c.to - c.from), ' ');
        EXPECT_EQ(fake.printed, expected) << "from " << c.from;
    }
}

TEST_F(PrinterFixture, StatementHeadingLine) {
    out.text("Today is 03-15-1994").zone().text("").zone().text("       *** STATEMENT ***");
    out.end_line();
    EXPECT_EQ(fake.printed,
              "Today is 03-15-1994" + std::string(23, ' ') + "       *** STATEMENT ***\r\n");
}

TEST_F(PrinterFixture, AnItemThatDoesNotFitStartsANewLine) {
    out.text(std::string(75, 'a')).text("bcdef");  // exactly fills 80
    EXPECT_EQ(out.column(), 81);
    out.text("g");                                            // nothing left on the line
    out.text(std::string(73, 'h')).number(12345.f);           // " 12345 " needs 7, 6 left
    out.text(std::string(68, 'i')).masked("######.##", 5.f);  // 9 columns, 5 left
    out.text("").end_line();                                  // an empty item always fits
    EXPECT_EQ(fake.printed, std::string(75, 'a') + "bcdef\r\ng" + std::string(73, 'h') +
                                "\r\n 12345 " + std::string(68, 'i') + "\r\n     5.00\r\n");
}

TEST_F(PrinterFixture, LongItemsWrapAtColumnEighty) {
    out.text(std::string(85, 'x')).end_line();
    out.text(std::string(80, 'y')).end_line();  // a full line ends once, not twice
    out.text(std::string(81, 'z')).end_line();  // one past the line
    EXPECT_EQ(fake.printed, std::string(80, 'x') + "\r\nxxxxx\r\n" + std::string(80, 'y') + "\r\n" +
                                std::string(80, 'z') + "\r\nz\r\n");
}

// A whole line is the bytes of its text and a line end, in one write or
// item by item where the text does not fit or holds a line end.
TEST_F(PrinterFixture, ALineIsItsTextAndALineEnd) {
    const std::vector<std::string> texts = {"",
                                            "TOTAL",
                                            std::string(80, 'x'),
                                            std::string(81, 'x'),
                                            std::string(200, 'x'),
                                            "TWO\r\nLINES",
                                            "A\nB",
                                            "\f"};
    for (const std::string& before : {std::string(), std::string("ABC"), std::string(79, 'y')})
        for (const std::string& text : texts) {
            fake.printed.clear();
            out.text(before);
            out.line(text);
            const std::string whole = fake.printed;
            EXPECT_EQ(out.column(), 1);
            fake.printed.clear();
            out.text(before).text(text).end_line();
            EXPECT_EQ(whole, fake.printed) << "[" << before << "][" << text << "]";
        }
}

TEST_F(PrinterFixture, FormFeedIsALineOfItsOwn) {
    out.text("END").end_line();
    out.form_feed();
    out.text("NEXT").end_line();
    EXPECT_EQ(fake.printed, "END\r\n\f\r\nNEXT\r\n");
}

TEST_F(PrinterFixture, PrinterFailureReachesTheCaller) {
    fake.printer_fails_after = 3;
    EXPECT_THROW(out.text("ABCDEF").end_line(), Failure);
    EXPECT_EQ(fake.printed, "ABC");
}

TEST(ScreenOut, PrintsAtTheCursorWithTheSameRules) {
    TempDir dir;
    FakePlatform fake(dir.path());
    Console& screen = fake.screen();
    ScreenOut out(screen);
    screen.locate(5, 23);
    out.text("SALES TAX       = %").zone().number(5.f).end_line();
    EXPECT_EQ(fake.row(5),
              std::string(22, ' ') + "SALES TAX       = %" + std::string(1, ' ') + " 5");
    EXPECT_EQ(screen.row(), 6);
    EXPECT_EQ(screen.col(), 1);
    EXPECT_EQ(screen.at(5, 43).ch, ' ');
    EXPECT_EQ(screen.at(5, 44).ch, '5');

    // A full row leaves the cursor past column 80: any item starts the next row.
    screen.locate(10, 1);
    out.text(std::string(80, 'x'));
    EXPECT_EQ(out.column(), 81);
    out.text("Y").zone();
    EXPECT_EQ(fake.row(11), "Y");
    EXPECT_EQ(screen.row(), 11);
    EXPECT_EQ(screen.col(), 15);
    screen.locate(12, 57);
    out.zone();
    EXPECT_EQ(screen.row(), 13);
    EXPECT_EQ(screen.col(), 1);
}

TEST(FileOut, WritesLinesWithoutAWidth) {
    FileOut out;
    out.number(5.0 / 100).end_line();
    out.text("PETAL SHOP").end_line();
    out.text(std::string(100, 'x')).text("y").end_line();
    out.number(7.0 / 100).end_line();
    EXPECT_EQ(out.bytes(),
              " .05 \r\nPETAL SHOP\r\n" + std::string(100, 'x') + "y\r\n .07000000000000001 \r\n");
    EXPECT_EQ(out.column(), 1);
}

}  // namespace
}  // namespace px
