#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/pdf_pages.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "support/fake_platform.h"
#include "support/pdf_reading.h"
#include "text/cp437.h"

namespace px {
namespace {

void print(const std::string& setting, const std::filesystem::path& dir, std::string_view text) {
    auto job = open_printer_destination(setting, dir);
    job->write(text);
    job->finish();
}

TEST(FilePrinter, EachJobAppendsInUtf8WithLineEndsAndFormFeedsKept) {
    TempDir dir;
    print("file:PRINTER.TXT", dir.path(), "\xfb PAID\r\nACCOUNT PAID IN FULL \xfb\xfb DONE\r\n");
    {
        auto job = open_printer_destination("file:PRINTER.TXT", dir.path());
        job->write("\xc9\xcd\xbb\r\n");
        job->write("\x0c\r\n");
        job->finish();
    }
    EXPECT_EQ(dir.read("PRINTER.TXT"), "√ PAID\r\nACCOUNT PAID IN FULL √√ DONE\r\n╔═╗\r\n\f\r\n");
}

TEST(FilePrinter, AbsolutePathAndUnfinishedJob) {
    TempDir dir, elsewhere;
    auto target = (elsewhere / "out.txt").string();
    {
        auto job = open_printer_destination("file:" + target, dir.path());
        job->write("LINE\r\n");
    }  // not finished: still delivered
    EXPECT_EQ(elsewhere.read("out.txt"), "LINE\r\n");
}

TEST(FilePrinter, UnwritablePlaceIsAFailure) {
    TempDir dir;
    EXPECT_THROW(open_printer_destination("file:no/such/folder/P.TXT", dir.path()), Failure);
    EXPECT_THROW(open_printer_destination("file:", dir.path()), Failure);
}

TEST(FilePrinter, FullDiskIsAFailure) {
    TempDir dir;
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto job = open_printer_destination("file:/dev/full", dir.path());
    EXPECT_THROW(
        {
            job->write("X\r\n");
            job->finish();
        },
        Failure);
    EXPECT_THROW(job->write("X\r\n"), Failure) << "a failed job takes nothing more";
}

// The destination gets the job in large pieces: nothing while a piece is
// filling, each full piece at once, the rest at the end.
TEST(FilePrinter, JobIsHandedOverInLargePieces) {
    TempDir dir;
    const std::string line = std::string(78, 'L') + "\r\n";
    auto job = open_printer_destination("file:PRINTER.TXT", dir.path());
    job->write(line);
    EXPECT_EQ(dir.read("PRINTER.TXT"), "");
    std::string sent = line;
    while (sent.size() <= 64 * 1024) {
        job->write(line);
        sent += line;
    }
    EXPECT_EQ(dir.read("PRINTER.TXT"), sent) << "a full piece goes out at once";
    job->write("END\f\r\n");
    job->finish();
    EXPECT_EQ(dir.read("PRINTER.TXT"), sent + "END\f\r\n");
}

// A spooler stand-in: copies its input into the file named by its argument.
std::string make_spooler(const TempDir& dir) {
    dir.write("spool.sh", "#!/bin/sh\necho noise; echo more noise >&2\ncat > \"$1\"\n");
    ::chmod((dir / "spool.sh").c_str(), 0755);
    return (dir / "spool.sh").string();
}

TEST(CommandPrinter, StreamsTheJobToTheProgramsInputOnly) {
    TempDir dir;
    auto spooler = make_spooler(dir);
    auto out = (dir / "job.txt").string();
    // What the spooler says itself must not reach the screen.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    print("command:" + spooler + "  " + out, dir.path(), "TOTAL \xfb\r\n\x0c\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dir.read("job.txt"), "TOTAL √\r\n\f\r\n");
}

TEST(CommandPrinter, ProgramThatFailsOrCannotStartIsAFailure) {
    TempDir dir;
    EXPECT_THROW(open_printer_destination("command:/no/such/spooler -d x", dir.path()), Failure);
    EXPECT_THROW(open_printer_destination("command:   ", dir.path()), Failure);
    EXPECT_THROW(print("command:false", dir.path(), "X\r\n"), Failure);
    // The spooler ends before reading: the lost output is reported, not a crash.
    auto job = open_printer_destination("command:true", dir.path());
    std::string page(1 << 20, 'X');
    EXPECT_THROW(
        {
            job->write(page);
            job->finish();
        },
        Failure);
}

// A spooler that takes the first N bytes of a job and then stops reading.
std::string make_short_spooler(const TempDir& dir) {
    dir.write("take.sh", "#!/bin/sh\nhead -c \"$1\" > \"$2\"\n");
    ::chmod((dir / "take.sh").c_str(), 0755);
    return (dir / "take.sh").string();
}

TEST(CommandPrinter, WhatWentOutBeforeAFailureStaysPrinted) {
    TempDir dir;
    const std::string setting =
        "command:" + make_short_spooler(dir) + " 100000 " + (dir / "got.txt").string();
    std::string job_bytes;
    auto job = open_printer_destination(setting, dir.path());
    EXPECT_THROW(
        {
            for (int i = 0; i < 20000; ++i) {
                std::string line = std::to_string(i) + std::string(70, '.') + "\r\n";
                job_bytes += line;
                job->write(line);
            }
            job->finish();
        },
        Failure);
    job.reset();
    EXPECT_EQ(dir.read("got.txt"), job_bytes.substr(0, 100000));
}

// True when nothing this process started is left: every child reaped.
bool no_child_left() {
    errno = 0;
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// A process that is gone, or a zombie that only its new parent has to reap.
// A signal sent is not yet a process ended: a loaded machine gets a few
// seconds to end it.
bool process_gone(const std::string& pid) {
    for (int look = 0; look < 500; ++look) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string text;
        std::getline(stat, text);
        auto state = text.find(") ");
        if (!stat || state == std::string::npos || text[state + 2] == 'Z') return true;
        ::poll(nullptr, 0, 10);
    }
    return false;
}

// A spooler that never answers: it starts a long sleep (whose number it
// leaves in a file) and waits for it, reading nothing.
std::string make_hanging_spooler(const TempDir& dir) {
    dir.write("hang.sh", "#!/bin/sh\nsleep 1000 &\necho $! > \"$1\"\nwait\n");
    ::chmod((dir / "hang.sh").c_str(), 0755);
    return "command:" + (dir / "hang.sh").string() + " " + (dir / "sleep.pid").string();
}

// The number of the hanging spooler's sleep, once it has started it: a
// loaded machine may take longer than the spooler's time limit to get there.
std::string started_sleeper(const TempDir& dir) {
    std::string pid;
    for (int look = 0; look < 1000; ++look) {
        pid = dir.read("sleep.pid");
        if (!pid.empty() && pid.back() == '\n') break;
        ::poll(nullptr, 0, 10);
    }
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return pid;
}

TEST(CommandPrinter, SpoolerThatDoesNotAnswerIsAFailureAndIsStopped) {
    struct Case {
        std::string what;
        std::size_t job_size;  // more than a pipe holds: the write waits
        bool finish;           // or the job is dropped unfinished
    } cases[] = {
        {"waiting for its end", 100, true},
        {"waiting to write", 1 << 20, true},
        {"job dropped unfinished", 100, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const SpoolerWait wait{std::chrono::milliseconds(300), {}, {}};
        auto job = open_printer_destination(make_hanging_spooler(dir), dir.path(), wait);
        const std::string sleeper = started_sleeper(dir);
        ASSERT_FALSE(sleeper.empty()) << c.what << ": the spooler did not start";
        if (c.finish) {
            try {
                job->write(std::string(c.job_size, 'X'));
                job->finish();
                ADD_FAILURE() << c.what << ": no failure";
            } catch (const Failure& failure) {
                EXPECT_NE(std::string(failure.what()).find("did not answer within 0.3 seconds"),
                          std::string::npos)
                    << c.what << ": " << failure.what();
            }
        } else {
            job->write(std::string(c.job_size, 'X'));
        }
        job.reset();
        EXPECT_TRUE(no_child_left()) << c.what;
        EXPECT_TRUE(process_gone(sleeper)) << c.what << ": what the spooler started is left";
    }
}

TEST(CommandPrinter, InterruptEndsTheWaitAndStopsTheSpooler) {
    TempDir dir;
    int looks = 0;
    const SpoolerWait wait{std::chrono::seconds(600), [&] { return ++looks == 3; }, {}};
    auto job = open_printer_destination(make_hanging_spooler(dir), dir.path(), wait);
    job->write("X\r\n");
    EXPECT_THROW(job->finish(), PrintingInterrupted);
    EXPECT_EQ(looks, 3);
    EXPECT_TRUE(no_child_left());
}

// The failure log and the screen get the spooler's own reason, not only
// its exit status; it still never reaches the terminal.
TEST(CommandPrinter, AFailureCarriesTheSpoolersReason) {
    TempDir dir;
    dir.write("lp",
              "#!/bin/sh\ncat >/dev/null\necho 'lp: first line' >&2\n"
              "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    ::chmod((dir / "lp").c_str(), 0755);
    testing::internal::CaptureStderr();
    try {
        print("command:" + (dir / "lp").string() + " -d NOWHERE", dir.path(), "X\r\n");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Device fault: printer command " + (dir / "lp").string() +
                      " ended with status 1: lp: The printer or class does not exist.");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A spooler that stops reading: the broken pipe, and why it stopped.
    dir.write("gone", "#!/bin/sh\necho 'gone: no such queue' >&2\nexit 2\n");
    ::chmod((dir / "gone").c_str(), 0755);
    auto job = open_printer_destination("command:" + (dir / "gone").string(), dir.path());
    try {
        job->write(std::string(1 << 20, 'X'));
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("ended with status 2: gone: no such queue"),
                  std::string::npos)
            << failure.what();
    }
}

TEST(CommandPrinter, ArgumentsAreNotShellText) {
    TempDir dir;
    auto spooler = make_spooler(dir);
    auto out = (dir / "a;b").string();
    print("command:" + spooler + " " + out, dir.path(), "Y\r\n");
    EXPECT_EQ(dir.read("a;b"), "Y\r\n");
}

TEST(PrinterSetting, UnknownFormIsAFailure) {
    TempDir dir;
    for (std::string setting : {"", "lpt1", "FILE PRINTER.TXT", "printer:x"})
        EXPECT_THROW(open_printer_destination(setting, dir.path()), Failure) << setting;
}

// A printer command is honoured only from a settings file that nobody but
// its owner can write: one that others can change is not used at all, so
// the printer is the delivered file and the command never runs.
TEST(PrinterSetting, CommandOnlyFromASettingsFileOnlyItsOwnerCanWrite) {
    struct Case {
        const char* setting;
        mode_t mode;
        bool refused;
    } cases[] = {
        {"command:SPOOLER", 0644, false}, {"command:SPOOLER", 0600, false},
        {"command:SPOOLER", 0664, true},  {"command:SPOOLER", 0646, true},
        {"command:SPOOLER", 0666, true},  {"file:OUT.TXT", 0666, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string setting = c.setting;
        if (setting == "command:SPOOLER")
            setting = "command:" + make_spooler(dir) + " " + (dir / "OUT.TXT").string();
        dir.write("PETALYX.INI", "printer = " + setting + "\n");
        ASSERT_EQ(::chmod((dir / "PETALYX.INI").c_str(), c.mode), 0);
        const InstallSettings settings = load_install_settings(dir.path());
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.mode));
        auto job = open_printer_destination(settings, dir.path());
        job->write("X\r\n");
        job->finish();
        if (c.refused) {
            EXPECT_NE(settings.refused.find("PETALYX.INI can be changed by others"),
                      std::string::npos)
                << settings.refused;
            EXPECT_EQ(settings.printer, "file:PRINTER.TXT");
            EXPECT_FALSE(std::filesystem::exists(dir / "OUT.TXT")) << "the command ran";
            EXPECT_EQ(dir.read("PRINTER.TXT"), "X\r\n");
        } else {
            EXPECT_EQ(settings.refused, "");
            EXPECT_EQ(dir.read("OUT.TXT"), "X\r\n");
        }
    }
}

class PdfPrinter : public testing::Test {
protected:
    void SetUp() override {
        if (!pdf_tools_there())
            FAIL() << "pdftotext and pdfinfo are needed (Debian's poppler-utils)";
    }
    TempDir dir;
};

// Every document is a file of its own, made from exactly the printer's
// lines: a form feed starts a page, no blank page follows the last one,
// and the text reads back, columns and CP437 characters included.
TEST_F(PdfPrinter, EachDocumentIsAFileOfThePrinterLinesAsText) {
    const std::string wide = "QTY  2   DESC = ROSES" + std::string(50, ' ') + "12.50   03-02";
    auto job = open_printer_destination("pdf:STATEMENTS", dir.path());
    job->begin_document("SMITH_JOHN_03-15-1994");
    job->write("         PETAL SHOP\r\n\r\n" + wide + "\r\n\f\r\nPAGE TWO \xfb\r\n\f\r\n");
    job->begin_document("RUN_TOTALS_03-15-1994");
    job->write(
        "\r\n\r\n          TOTAL INVOICE INFORMATION PRINTED 03-15-1994\r\n\xcd\xcd\xcd\r\n\f\r\n");
    job->finish();

    const auto folder = dir / "STATEMENTS";
    EXPECT_EQ(files_in(folder),
              (std::set<std::string>{"SMITH_JOHN_03-15-1994.pdf", "RUN_TOTALS_03-15-1994.pdf"}));
    const auto statement = folder / "SMITH_JOHN_03-15-1994.pdf";
    EXPECT_EQ(pdf_info(statement, "Pages"), "2");
    EXPECT_NE(pdf_info(statement, "Page size").find("612 x 792"), std::string::npos);
    EXPECT_EQ(pdf_info(statement, "Title"), "SMITH_JOHN_03-15-1994");
    const std::string text = pdf_text(statement);
    EXPECT_EQ(text, words_of(cp437_to_utf8("         PETAL SHOP\r\n\r\n" + wide +
                                           "\r\n\fPAGE TWO \xfb\r\n\f")))
        << text;
    // 80 columns between half-inch margins: column 72 is 71 columns of
    // 540 / 80 points from the margin.
    EXPECT_NEAR(word_left(statement, "12.50"), 36 + 71 * 6.75, 1.0);
    EXPECT_NEAR(word_left(statement, "QTY"), 36, 1.0);
    const std::string totals = pdf_text(folder / "RUN_TOTALS_03-15-1994.pdf");
    EXPECT_NE(totals.find("TOTAL INVOICE INFORMATION PRINTED 03-15-1994\n═══\n"), std::string::npos)
        << totals;
    EXPECT_EQ(pdf_info(folder / "RUN_TOTALS_03-15-1994.pdf", "Pages"), "1");
}

// A page fuller than the sheet goes on to the next one, as paper does; the
// sheet is A4 when the settings say so.
TEST_F(PdfPrinter, PaperSizeAndAPageLongerThanTheSheet) {
    InstallSettings settings;
    settings.printer = "pdf:" + (dir / "OUT").string();
    settings.paper = Paper::a4;
    auto job = open_printer_destination(settings, dir.path());
    job->begin_document("LONG");
    for (int i = 1; i <= 100; ++i) job->write("LINE " + std::to_string(i) + "\r\n");
    job->finish();
    const auto pdf = dir / "OUT" / "LONG.pdf";
    EXPECT_NE(pdf_info(pdf, "Page size").find("(A4)"), std::string::npos)
        << pdf_info(pdf, "Page size");
    EXPECT_EQ(pdf_info(pdf, "Pages"), "2");
    const std::string text = pdf_text(pdf);
    EXPECT_NE(text.find("LINE 1\n"), std::string::npos);
    EXPECT_NE(text.find("LINE 100\n"), std::string::npos);
}

// A name from the account file never leaves the folder, hides or carries a
// control byte, and a file already there is never written over.
TEST_F(PdfPrinter, FileNamesAreSafeAndNothingIsWrittenOver) {
    dir.write("KEPT.txt", "");
    std::filesystem::create_directory(dir / "PDF");
    dir.write("PDF/SMITH_JOHN.pdf", "an older statement");
    auto job = open_printer_destination("pdf:PDF", dir.path());
    const std::string names[] = {"SMITH_JOHN",
                                 "SMITH_JOHN",
                                 "../../KEPT",
                                 ".hidden",
                                 "O'NEIL_MARY ANN\x01\x1b",
                                 "\x9a/\x99",
                                 ""};
    for (const std::string& name : names) {
        job->begin_document(name);
        job->write("STATEMENT OF: " + name.substr(0, 4) + "X\r\n\f\r\n");
    }
    job->finish();
    EXPECT_EQ(dir.read("PDF/SMITH_JOHN.pdf"), "an older statement");
    // A name the file name had to change carries the key of what changed.
    EXPECT_EQ(
        files_in(dir / "PDF"),
        (std::set<std::string>{"SMITH_JOHN.pdf", "SMITH_JOHN_2.pdf", "SMITH_JOHN_3.pdf",
                               "KEPT_67e437.pdf", "hidden_0c98f1.pdf", "O_NEIL_MARY_ANN_10f4a1.pdf",
                               "DOCUMENT_fa834d.pdf", "DOCUMENT_1c9dc5.pdf"}));
    EXPECT_EQ(dir.read("KEPT.txt"), "");
}

// O'NEIL MARY and O NEIL MARY make the same file name: each keeps a name
// of its own, the same in every run whichever of them prints first (never
// "_2" for whoever came second).
TEST_F(PdfPrinter, CustomersWhoseNamesMakeOneFileNameAreToldApartTheSameWayEveryRun) {
    const std::string apostrophe = "O'NEIL_MARY_03-15-1994", blank = "O NEIL_MARY_03-15-1994";
    std::vector<std::set<std::string>> runs;
    for (const auto& order : {std::vector{apostrophe, blank}, std::vector{blank, apostrophe}}) {
        TempDir run;
        auto job = open_printer_destination("pdf:PDF", run.path());
        for (const std::string& name : order) {
            job->begin_document(name);
            job->write("STATEMENT OF: " + name + "\r\n\f");
        }
        job->finish();
        runs.push_back(files_in(run / "PDF"));
        EXPECT_NE(pdf_text(run / "PDF" / document_file_stem(apostrophe).append(".pdf"))
                      .find(cp437_to_utf8(apostrophe)),
                  std::string::npos);
        EXPECT_NE(pdf_text(run / "PDF" / document_file_stem(blank).append(".pdf")).find(blank),
                  std::string::npos);
    }
    EXPECT_EQ(runs[0], runs[1]);
    ASSERT_EQ(runs[0].size(), 2u);
    for (const std::string& file : runs[0]) {
        EXPECT_TRUE(file.starts_with("O_NEIL_MARY_03-15-1994_")) << file;
        EXPECT_EQ(file.size(), std::string("O_NEIL_MARY_03-15-1994_123456.pdf").size()) << file;
    }
}

// A job of no named documents (a screen copy, the month sheet) is one file
// under its title and the time; a document cut off by a failure is not
// written, as it would look whole.
TEST_F(PdfPrinter, UnnamedJobAndAJobDroppedUnfinished) {
    {
        auto job = open_printer_destination("pdf:COPIES", dir.path(), {}, "PETALYX screen copy");
        job->write("MAIN MENU\r\n");
        job->finish();
    }
    const auto copies = files_in(dir / "COPIES");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies.begin()->starts_with("PETALYX_screen_copy_")) << *copies.begin();
    EXPECT_NE(pdf_text(dir / "COPIES" / *copies.begin()).find("MAIN MENU"), std::string::npos);
    {
        auto job = open_printer_destination("pdf:RUN", dir.path());
        job->begin_document("FIRST");
        job->write("WHOLE\r\n\f\r\n");
        job->begin_document("SECOND");
        job->write("HALF OF IT\r\n");
    }  // dropped without finish
    EXPECT_EQ(files_in(dir / "RUN"), std::set<std::string>{"FIRST.pdf"});
}

TEST_F(PdfPrinter, AFolderThatCannotBeMadeIsAFailure) {
    dir.write("FILE", "");
    EXPECT_THROW(open_printer_destination("pdf:no/such/parent", dir.path()), Failure);
    EXPECT_THROW(open_printer_destination("pdf:FILE", dir.path()), Failure);
    EXPECT_THROW(open_printer_destination("pdf:", dir.path()), Failure);
}

}  // namespace
}  // namespace px
