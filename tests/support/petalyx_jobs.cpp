#include "support/petalyx_jobs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "petalyx/menus.h"
#include "support/petalyx_harness.h"

namespace px {

namespace {

std::string account(std::string_view last, std::string_view first, std::string_view balance) {
    return text_field(last, 18) + text_field(first, 18) + text_field("1 OAK ST", 30) +
           text_field("SPRINGFIELD IL", 30) + text_field("60000", 10) +
           text_field("800 555 1234", 12) + " " + text_field(balance, 10);
}

std::string order(std::string_view first, std::string_view last, std::string_view charge) {
    return text_field(first, 18) + text_field(last, 18) + text_field(charge, 10) +
           text_field(" 0", 10) + text_field(" 0", 10) + text_field(" 0", 10) +
           text_field(" 1", 5) + text_field("ROSES", 30) + " " + "02-01-1994" +
           text_field(charge, 10);
}

const std::vector<std::string> data_files = {"NAMES.DAT", "MASTER.DAT"};

// The start of any program: the journal, the temporary files.
void restart_petalyx(const TempDir& dir) {
    FakePlatform fake(dir.path());
    Petalyx ctx(fake);
    run_petalyx(ctx, fake, start_petalyx);
}

// Started on the folder, PETALYX shows its notice and quits from the menu.
void petalyx_quits(const TempDir& dir, std::size_t) {
    FakePlatform fake(dir.path());
    Petalyx ctx(fake);
    fake.type("k8Y");
    const RunResult result = run_petalyx(ctx, fake, start_petalyx);
    EXPECT_EQ(result.end, RunResult::End::exited) << fake.dump();
    EXPECT_EQ(result.exit_code, 0);
}

Job shop_job(std::string name, std::string keys, std::vector<std::string> files = data_files,
             bool joint = true) {
    Job job;
    job.name = std::move(name);
    job.setup = write_small_shop;
    job.keys = std::move(keys);
    job.run = [](const TempDir& dir, const std::string& keys) {
        return run_petalyx_with_keys(dir, keys);
    };
    job.files = std::move(files);
    job.joint = joint;
    job.restart = restart_petalyx;
    job.restart_works = petalyx_quits;
    return job;
}

// The dialogue's answers, ended by its last Enter (the confirmation).
const std::string dialogue = "5\rPETAL SHOP\r1 MAIN ST\rSPRINGFIELD IL 60000\r800 999 9999\r20\r|";

// The dialogue's settings stored: a restart shows the notice; not stored
// yet: the dialogue comes first.
void dialogue_or_notice(const TempDir& dir, std::size_t state) {
    if (state == 1) return petalyx_quits(dir, state);
    FakePlatform fake(dir.path());
    Petalyx ctx(fake);
    run_petalyx(ctx, fake, start_petalyx);
    EXPECT_EQ(fake.row(1), std::string(14, ' ') + "       PETALYX VER XX CONFIGURATION PROGRAM");
}

Job configuration_job(std::string name, std::function<void(const TempDir&)> setup,
                      const std::string& before_dialogue = "") {
    Job job = shop_job(std::move(name), before_dialogue + dialogue, {"CONFIG.DAT"});
    job.setup = std::move(setup);
    job.restart_works = dialogue_or_notice;
    return job;
}

// The statement run on a shop where a cut-off run left its sorted copy.
Job stale_sorted_copy_job() {
    Job job = shop_job("statement run with a stale NAMES2.DAT", "k2|N",
                       {"NAMES.DAT", "PRTNDX.DAT", "INVDATE.DAT", "NAMES2.DAT"}, false);
    job.setup = [](const TempDir& dir) {
        write_small_shop(dir);
        dir.write("NAMES2.DAT", account("OLD", "COPY", " 1"));
    };
    return job;
}

// The statement run on a shop with an account marked deleted and the
// accounts an earlier run removed: NAMES.DAT without it and DELETED.DAT
// with it go in place together, never one without the other.
Job removing_run_job() {
    Job job =
        shop_job("statement run removing a deleted account", "k2|N", {"NAMES.DAT", "DELETED.DAT"});
    job.setup = [](const TempDir& dir) {
        write_small_shop(dir);
        const std::string marked = account("WILSON", "*KAREN", " 15.94");
        dir.write("NAMES.DAT", dir.read("NAMES.DAT") + marked.substr(0, 36) +
                                   text_field("DELETE", 30) + marked.substr(66));
        dir.write("DELETED.DAT", account("ADAMS", "*BEN", " 4") + "01-31-1994");
    };
    return job;
}

// The statement run over a shop with the print order of an earlier run:
// the new order and the sorted NAMES.DAT (and DELETED.DAT with the account
// it removes) are one unit.
Job print_order_with_accounts_job() {
    Job job = removing_run_job();
    job.name = "statement run: the print order with its accounts";
    job.files = {"NAMES.DAT", "PRTNDX.DAT", "DELETED.DAT"};
    auto setup = job.setup;
    job.setup = [setup](const TempDir& dir) {
        setup(dir);
        dir.write("PRTNDX.DAT", " 1 \r\n 2 \r\n");
    };
    return job;
}

// The backup's drive A (the folder A of the data folder) with an older
// backup of two files: after a kill it holds that backup or the new one of
// four files, as a whole, never a new CONFIG.DAT beside an old MASTER.DAT.
const std::vector<std::string> drive_files = {"A/CONFIG.DAT", "A/INVDATE.DAT", "A/MASTER.DAT",
                                              "A/NAMES.DAT"};

void shop_with_an_old_backup(const TempDir& dir) {
    write_small_shop(dir);
    std::filesystem::create_directory(dir / "A");
    dir.write("A/NAMES.DAT", "the old backup's names");
    dir.write("A/MASTER.DAT", "the old backup's transactions");
}

// The restarted PETALYX works, and has left nothing of the cut-off backup
// on the drive.
void backup_finished(const TempDir& dir, std::size_t state) {
    petalyx_quits(dir, state);
    for (const auto& entry : std::filesystem::directory_iterator(dir / "A")) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.ends_with(".tmp") || name == "PETALYX.SET")
            << "left on the drive: " << name;
    }
}

Job backup_job() {
    Job job = shop_job("backup", "k4\r|", drive_files);
    job.setup = shop_with_an_old_backup;
    job.restart_works = backup_finished;
    return job;
}

// The small shop with SMITH JOHN's order and two more transactions of his
// among the others': a name change carries three.
Job name_change_job() {
    Job job =
        shop_job("name change carrying 3 transactions", "k6SMITH\rJOHN\rA\rSMYTHE\rJOHN\rX\r|k");
    job.setup = [](const TempDir& dir) {
        write_small_shop(dir);
        dir.write("MASTER.DAT", dir.read("MASTER.DAT") + order("JOHN", "SMITH", " 4") +
                                    order("ANN", "ADAMS", " 1") + order("JOHN", "SMITH", " 6"));
    };
    return job;
}

}  // namespace

void write_small_shop(const TempDir& dir) {
    dir.write("CONFIG.DAT", config_dat());
    dir.write("NAMES.DAT", account("JONES", "MARY", " 5") + account("SMITH", "JOHN", " 30") +
                               account("ADAMS", "ANN", " 12"));
    dir.write("MASTER.DAT", order("MARY", "JONES", " 5") + order("JOHN", "SMITH", " 30") +
                                order("ANN", "ADAMS", " 12"));
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
}

std::string run_petalyx_with_keys(const TempDir& dir, const std::string& keys,
                                  bool stop_at_failure) {
    FakePlatform fake(dir.path());
    Petalyx ctx(fake);
    fake.type(keys);
    std::string seen;
    fake.on_wait = [&](int) {
        const std::string screen = fake.dump();
        seen += screen;
        if (stop_at_failure && (screen.find("CANNOT ") != std::string::npos ||
                                screen.find("COULD NOT BE WRITTEN") != std::string::npos))
            throw RunEnded{"a failure is on the screen"};
    };
    run_petalyx(ctx, fake, start_petalyx);
    return seen + fake.dump();
}

std::vector<Job> petalyx_jobs() {
    // k: the start-up notice. Main menu 1: lookup; 2: statements; 6: editor.
    const std::string smith = "k1SMITH\rJOHN\r";
    const std::string order_keys = "3\rROSES\rN\r10\r0\r4\r";
    return {
        // An empty folder: yes, a new shop here, then the dialogue.
        configuration_job(
            "first-run configuration", [](const TempDir& d) { (void)d; }, "Y"),
        configuration_job("rewrite of an unusable CONFIG.DAT",
                          [](const TempDir& d) {
                              write_small_shop(d);
                              d.write("CONFIG.DAT", " .05 \r\nOLD SHOP\r\n");
                          }),
        shop_job("new account",
                 "k1BROWN\rALICE\rY\r2 PINE RD\rSPRINGFIELD IL\r60002\r217 555 0199\r"
                 "2\rTULIPS\rN\r10\r5\r0\rY\r|"),
        shop_job("payment", smith + "TP40\r|"),
        shop_job("order", smith + "TO" + order_keys + "Y|N"),
        shop_job("three orders in a row", smith + "TO" + order_keys + "Y|Y" +
                                              "1\rVASE\rN\r5\r0\r0\rY|Y" +
                                              "2\rFERNS\rY\r7\r20\rY|N"),
        shop_job("editor", "k6SMITH\rJOHN\rB\r9 ELM RD\rX\r|", {"NAMES.DAT"}),
        name_change_job(),
        // SMITH JOHN owes 30: the list's question, then his own.
        shop_job("deletion with a balance", "k72SMITH\rJOHN\rYY|k", {"NAMES.DAT"}),
        shop_job("statement run", "k2|N", {"NAMES.DAT", "PRTNDX.DAT", "INVDATE.DAT"}, false),
        shop_job("statement printing", "k2|Y|", {"NAMES.DAT", "PRTNDX.DAT", "INVDATE.DAT"}, false),
        stale_sorted_copy_job(),
        removing_run_job(),
        // The print order and the accounts it numbers go in place together:
        // never the new PRTNDX.DAT beside the old NAMES.DAT.
        print_order_with_accounts_job(),
        backup_job(),
    };
}

}  // namespace px
