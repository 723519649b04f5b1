// The PDF queue's backend: the folder of its device URI, the paper of a
// job, the PDF of a job and the file it is saved as.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "pdfqueue/pdf_queue.h"
#include "platform/pdf_pages.h"
#include "support/crash.h"
#include "support/fake_platform.h"
#include "support/pdf_reading.h"
#include "text/failure.h"

namespace px {
namespace {

TEST(PdfQueueFolder, AFolderFromTheRootOnlyAndNeverUpward) {
    struct Case {
        const char* uri;
        const char* folder;  // nullptr: refused
    };
    const Case cases[] = {
        {"petalyx-pdf:/srv/shop/pdf", "/srv/shop/pdf"},
        {"petalyx-pdf:///srv/shop/pdf", "/srv/shop/pdf"},
        {"petalyx-pdf:/srv/my%20shop/pdf", "/srv/my shop/pdf"},
        {"petalyx-pdf:/srv/./shop//pdf", "/srv/shop/pdf"},
        {"petalyx-pdf:/srv/shop/../../etc", nullptr},
        {"petalyx-pdf:/srv/%2e%2e/etc", nullptr},
        {"petalyx-pdf:srv/shop", nullptr},
        {"petalyx-pdf://printhost/srv/shop", nullptr},
        {"petalyx-pdf:", nullptr},
        {"file:/srv/shop/pdf", nullptr},
        {"cups-pdf:/", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        if (c.folder) {
            EXPECT_EQ(pdf_queue_folder(c.uri), std::filesystem::path(c.folder)) << c.uri;
        } else {
            try {
                const auto got = pdf_queue_folder(c.uri);
                ADD_FAILURE() << c.uri << " gave " << got;
            } catch (const Failure& failure) {
                EXPECT_NE(std::string(failure.what()).find("petalyx-pdf:/FOLDER"),
                          std::string::npos)
                    << failure.what();
            }
        }
    }
}

TEST(PdfQueuePaper, TheJobsOptionThenTheQueuesDefaultThenLetter) {
    struct Case {
        const char* options;
        const char* ppd;
        Paper paper;
    };
    const char* a4_queue = "*PPD-Adobe: \"4.3\"\n*DefaultPageSize: A4\r\n*PageSize A4: \"\"\n";
    const char* letter_queue = "*DefaultPageSize: Letter\n";
    const Case cases[] = {
        {"", "", Paper::letter},
        {"", letter_queue, Paper::letter},
        {"", a4_queue, Paper::a4},
        {"PageSize=A4", "", Paper::a4},
        {"job-uuid=urn:uuid:1 PageSize=a4 number-up=1", letter_queue, Paper::a4},
        {"media=iso_a4_210x297mm", "", Paper::a4},
        {"media=A4,plain", "", Paper::a4},
        {"PageSize=Letter", a4_queue, Paper::letter},
        {"media=na_letter_8.5x11in", a4_queue, Paper::letter},
        // A size the backend does not lay out keeps the queue's.
        {"PageSize=Tabloid", a4_queue, Paper::a4},
        {"media=Legal", "", Paper::letter},
        {"", "*DefaultPageSize: Tabloid\n", Paper::letter},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdf_queue_paper(c.options, c.ppd), c.paper) << c.options << " / " << c.ppd;
}

class PdfQueueJob : public testing::Test {
protected:
    void SetUp() override {
        if (!pdf_tools_there())
            FAIL() << "pdftotext and pdfinfo are needed (Debian's poppler-utils)";
    }
    // The PDF of a job, written to a file to be read back.
    std::filesystem::path pdf_of(std::string_view job, Paper paper, std::string_view title) {
        const std::string pdf = pdf_of_queue_job(job, paper, title);
        dir.write("job.pdf", pdf);
        return dir / "job.pdf";
    }
    TempDir dir;
};

// Printer text becomes pages of its lines, a page per form feed and no
// blank page after the last, CP437 letters read back as themselves.
TEST_F(PdfQueueJob, PrinterTextIsLaidOutAsText) {
    const auto pdf = pdf_of(
        "       STATEMENT OF:\r\n       J\x99RG M\x9aLLER\r\n\f\r\n   TOTAL \xcd\xcd\xcd\r\n\f\r\n",
        Paper::letter, "PETALYX statements 03-15-1994");
    EXPECT_EQ(pdf_info(pdf, "Pages"), "2");
    EXPECT_NE(pdf_info(pdf, "Page size").find("612 x 792"), std::string::npos);
    EXPECT_EQ(pdf_info(pdf, "Title"), "PETALYX statements 03-15-1994");
    EXPECT_EQ(pdf_text(pdf), "STATEMENT OF:\nJÖRG MÜLLER\n\fTOTAL ═══\n\f");
    EXPECT_NEAR(word_left(pdf, "STATEMENT"), 36 + 7 * (612 - 72) / 80.0, 0.5);

    const auto a4 = pdf_of("ONE\r\n", Paper::a4, "title\x1b[2J \xff");
    EXPECT_NE(pdf_info(a4, "Page size").find("(A4)"), std::string::npos);
    EXPECT_EQ(pdf_info(a4, "Title"), "title?[2J ?");
}

TEST_F(PdfQueueJob, APdfIsKeptAsItCameAndNothingToPrintIsNoFile) {
    const std::string pdf = "%PDF-1.5\n% another program's file\n%%EOF\n";
    EXPECT_EQ(pdf_of_queue_job(pdf, Paper::a4, "x"), pdf);
    for (const std::string& blank :
         {std::string(), std::string("\r\n\f\r\n"), std::string("  \0\f", 4)})
        EXPECT_EQ(pdf_of_queue_job(blank, Paper::letter, "x"), "");
}

// Names from the title, never over anything that is there (a file, a link,
// a folder) and never through a link; only ever in the folder.
TEST(SaveQueuePdf, NamedAfterTheTitleNeverOverAnythingAndOnlyInTheFolder) {
    TempDir dir, elsewhere;
    std::filesystem::create_directory(dir / "pdf");
    const auto folder = dir / "pdf";
    elsewhere.write("target", "kept");
    std::filesystem::create_symlink(elsewhere / "target", folder / "RUN_3.pdf");
    std::filesystem::create_directory(folder / "RUN_4.pdf");
    std::filesystem::create_directory(folder / "TAKEN.pdf");
    ASSERT_EQ(::mkfifo((folder / "TAKEN_2.pdf").c_str(), 0600), 0);

    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back(save_queue_pdf(folder, "RUN", "PDF").filename());
    EXPECT_EQ(names, (std::vector<std::string>{"RUN.pdf", "RUN_2.pdf", "RUN_5.pdf", "RUN_6.pdf"}));
    EXPECT_EQ(elsewhere.read("target"), "kept");
    EXPECT_EQ(dir.read("pdf/RUN_6.pdf"), "PDF");
    EXPECT_EQ(save_queue_pdf(folder, "TAKEN", "PDF"), folder / "TAKEN_3.pdf");

    struct Case {
        const char* title;
        const char* name;
    };
    const Case cases[] = {
        {"PETALYX statements 03-15-1994", "PETALYX_statements_03-15-1994.pdf"},
        {"../../etc/passwd", "etc_passwd.pdf"},
        {"/tmp/x; rm -rf ~ $(reboot)", "tmp_x_rm_-rf_reboot.pdf"},
        {".hidden", "hidden.pdf"},
        {"\n\t/..", "DOCUMENT.pdf"},
        {"", "DOCUMENT_2.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(save_queue_pdf(folder, c.title, "PDF"), folder / c.name) << c.title;
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"pdf"}));
    EXPECT_EQ(files_in(elsewhere.path()), (std::set<std::string>{"target"}));
}

// Someone prints under the title the shop's next statements get: the
// files carry who printed and the job's number, so the shop's own file
// never becomes "_2" and a title printed over and over never runs out of
// names.
TEST(SaveQueuePdf, AJobUnderTheShopsTitleByAnotherUserNeverTakesTheShopsName) {
    TempDir dir;
    const std::string title = "PETALYX statements 04-01-2027";
    EXPECT_EQ(save_queue_pdf(dir.path(), queue_file_title(title, "mallory", "41"), "FORGED"),
              dir / "PETALYX_statements_04-01-2027_mallory_41.pdf");
    EXPECT_EQ(save_queue_pdf(dir.path(), queue_file_title(title, "alice", "42"), "PDF"),
              dir / "PETALYX_statements_04-01-2027_alice_42.pdf");
    EXPECT_EQ(dir.read("PETALYX_statements_04-01-2027_alice_42.pdf"), "PDF");
}

// A title whose every name is taken is that job's failure (NoFreePdfName:
// the backend cancels the job and the queue goes on), not the folder's.
TEST(SaveQueuePdf, ATitleWithNoFreeNameFailsAsThatJobAlone) {
    TempDir dir;
    dir.write("COPY.pdf", "");
    for (int n = 2; n <= 10000; ++n) dir.write("COPY_" + std::to_string(n) + ".pdf", "");
    EXPECT_THROW(save_queue_pdf(dir.path(), "COPY", "PDF"), NoFreePdfName);
    EXPECT_EQ(save_queue_pdf(dir.path(), "OTHER", "PDF"), dir / "OTHER.pdf");
}

// A link where the queue's folder should be (a clerk replaced the folder
// by a link to a private one) is not followed: nothing is written there.
TEST(SaveQueuePdf, ALinkWhereTheFolderShouldBeIsNotFollowed) {
    TempDir dir, elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), dir / "pdf");
    try {
        save_queue_pdf(dir / "pdf", "RUN", "PDF");
        ADD_FAILURE() << "written through the link";
    } catch (const NoFreePdfName&) {
        ADD_FAILURE() << "taken for the job's fault";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "The PDF folder " + (dir / "pdf").string() +
                      " is a link; the queue writes only into a folder itself");
    }
    EXPECT_TRUE(files_in(elsewhere.path()).empty());
}

// Readable by the folder's group (where the shop's clerks are), by nobody
// else; a folder that is missing or is not one is the reason.
TEST(SaveQueuePdf, TheFolderGroupReadsAndAMissingFolderIsTheReason) {
    TempDir dir;
    const auto saved = save_queue_pdf(dir.path(), "RUN", "PDF");
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(saved.c_str(), &file), 0);
    ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 07777, 0640u);
    EXPECT_EQ(file.st_gid, folder.st_gid);

    dir.write("FILE", "x");
    for (const auto& bad : {dir / "missing", dir / "FILE"}) {
        try {
            save_queue_pdf(bad, "RUN", "PDF");
            ADD_FAILURE() << bad;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("The PDF folder " + bad.string() + ": "),
                      std::string::npos)
                << failure.what();
        }
    }
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"RUN.pdf", "FILE"}));
}

// A file is whole or not there: each of its file operations failing leaves
// the folder as it was, and a kill at any of them leaves no part of a PDF
// under a PDF's name.
TEST(SaveQueuePdf, AFailureOrAKillAtEveryStepLeavesNoPartOfAFile) {
    const std::string pdf(100000, 'P');
    auto job = [&](const TempDir& dir) { return [&] { save_queue_pdf(dir.path(), "RUN", pdf); }; };
    TempDir probe;
    const int steps = count_file_operations(job(probe));
    EXPECT_EQ(steps, 3);  // write, flush, flush of the folder
    for (int n = 1; n <= steps; ++n) {
        TempDir dir;
        dir.write("RUN.pdf", "older");
        try {
            run_failing_at(n, n == 1 ? ENOSPC : EIO, job(dir));
            ADD_FAILURE() << "no failure at " << n;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(": "), std::string::npos);
        }
        EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"RUN.pdf"})) << n;
        EXPECT_EQ(dir.read("RUN.pdf"), "older") << n;
    }
    bool saw_none = false, saw_whole = false;
    for (int n = 1; n <= steps + 1; ++n) {
        TempDir dir;
        CrashRun run = run_killed_at(n, job(dir));
        EXPECT_EQ(run.killed, n <= steps) << n;
        const bool there = std::filesystem::exists(dir / "RUN.pdf");
        if (there) {
            EXPECT_EQ(dir.read("RUN.pdf"), pdf) << "after a kill at " << n;
        }
        saw_none |= !there;
        saw_whole |= there;
    }
    EXPECT_TRUE(saw_none && saw_whole);
}

}  // namespace
}  // namespace px
