// The item reader of sequential files.
#include <gtest/gtest.h>

#include "text/failure.h"
#include "text/item_reader.h"

namespace px {
namespace {

TEST(ItemReader, TextItemsCrossLineEnds) {
    ItemReader in(" .05 \r\nSMITH, JONES\r\nX\r\n");
    EXPECT_EQ(in.read_text(), ".05");
    EXPECT_EQ(in.read_text(), "SMITH");
    EXPECT_EQ(in.read_text(), "JONES");
    EXPECT_EQ(in.read_text(), "X");
    // The line end after X went with that item, so nothing is left and each kind of read throws
    // instead of giving an empty value.
    EXPECT_TRUE(in.at_end());
    EXPECT_THROW(in.read_text(), Failure);
    EXPECT_THROW(in.read_number(), Failure);
    EXPECT_THROW(in.read_line(), Failure);
}

TEST(ItemReader, NumbersEndAtABlank) {
    // A comma in the city line shifts the settings: the phone line is read
    // as the FTD rate.
    ItemReader in(" .05 \r\nPETAL\r\nMAIN\r\nSPRINGFIELD, IL 60000\r\n800 999 9999\r\n .2 \r\n");
    EXPECT_FLOAT_EQ(static_cast<float>(in.read_number()), 0.05f);
    EXPECT_EQ(in.read_text(), "PETAL");
    EXPECT_EQ(in.read_text(), "MAIN");
    EXPECT_EQ(in.read_text(), "SPRINGFIELD");
    // A blank inside a text item does not end it, so the state and zip stay together, while the
    // blanks of the next line split it into 800, 999 and 9999.
    EXPECT_EQ(in.read_text(), "IL 60000");
    EXPECT_EQ(in.read_number(), 800);
    EXPECT_EQ(in.read_number(), 999);
    EXPECT_EQ(in.read_number(), 9999);
    EXPECT_EQ(in.read_number(), 0.2);
    EXPECT_TRUE(in.at_end());
}

TEST(ItemReader, QuotesLineFormsAndWholeLines) {
    ItemReader in("\"A, B\"  ,C\n  \r\nlast line  \rnext\nno end");
    EXPECT_FALSE(in.at_end());
    // The comma inside the quotes belongs to the item; the blanks and the comma after the closing
    // quote are consumed with it.
    EXPECT_EQ(in.read_text(), "A, B");
    EXPECT_EQ(in.read_text(), "C");
    // Whole lines keep their blanks, and end at CR LF, a lone CR, a lone LF or the end of the
    // text.
    EXPECT_EQ(in.read_line(), "  ");
    EXPECT_EQ(in.read_line(), "last line  ");
    EXPECT_EQ(in.read_line(), "next");
    EXPECT_EQ(in.read_line(), "no end");
    EXPECT_TRUE(in.at_end());
    EXPECT_THROW(in.read_line(), Failure);

    ItemReader empty("");
    EXPECT_TRUE(empty.at_end());
    EXPECT_THROW(empty.read_text(), Failure);
}

TEST(ItemReader, ALineOfBlanksIsAnEmptyItem) {
    ItemReader in(" .05 \r\nPETAL\r\n   \r\nCITY\r\n\r\n");
    EXPECT_EQ(in.read_number(), 0.05);
    EXPECT_EQ(in.read_text(), "PETAL");
    EXPECT_EQ(in.read_text(), "");
    EXPECT_EQ(in.read_text(), "CITY");
    // True although one empty line remains: it still reads as 0, and only the read after that
    // throws.
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(in.read_number(), 0);
    EXPECT_THROW(in.read_number(), Failure);
}

}  // namespace
}  // namespace px
