/*
 * Checks how a program's arguments become a command to act on, and the exact text and exit status
 * of each answer. Two readers are covered: read_command_line, which hands a program's own options
 * back as they were typed, and read_options, which parses them into name and value pairs. Two
 * helpers put a program path before the arguments, run one reader on string streams and return its
 * command with what it wrote. The tests then compare the action, the status and both streams. The
 * program descriptions are shared constants, so a change to one alters the usage and help text
 * expected further down.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/command_line.h"

namespace px {
namespace {

// With no options of its own, this program accepts only the built-in ones, so '--export' is
// unknown to it while the next program takes it.
const ProgramInfo tallix{"tallix", "prints the month activity sheet"};
const ProgramInfo exporter{"petalyx",
                           "the charge accounts of a flower shop",
                           {{"--export", "--export FORMAT [--data DIR]", "write the data out"}}};

struct Answer {
    CommandLine command;
    std::string out, err;
};

// The path put first differs from both program names on purpose: the expected texts begin with
// 'tallix' or 'petalyx', so the name must come from the ProgramInfo and not from argv[0].
Answer read(const ProgramInfo& program, std::vector<const char*> args) {
    args.insert(args.begin(), "/usr/bin/whatever");
    std::ostringstream out, err;
    Answer a{
        read_command_line(static_cast<int>(args.size()), args.data(), program, out, err), {}, {}};
    a.out = out.str();
    a.err = err.str();
    return a;
}

using Action = CommandLine::Action;

TEST(CommandLine, NoArgumentIsTheFullScreenProgram) {
    Answer a = read(tallix, {});
    EXPECT_EQ(a.command.action, Action::run_terminal);
    EXPECT_EQ(a.out + a.err, "");
}

TEST(CommandLine, VersionAndHelpAnswerOnStandardOutput) {
    Answer version = read(tallix, {"--version"});
    EXPECT_EQ(version.command.action, Action::exit);
    EXPECT_EQ(version.command.status, 0);
    EXPECT_EQ(version.out, "tallix " + std::string(program_version()) + "\n" + licence_lines);
    // The comparison above uses licence_lines itself and would hold whatever that constant said;
    // this one fixes that a line of it starts with the licence's name.
    EXPECT_NE(version.out.find("\nLicense MIT"), std::string::npos);
    EXPECT_EQ(version.err, "");

    Answer help = read(exporter, {"--help"});
    EXPECT_EQ(help.command.action, Action::exit);
    EXPECT_EQ(help.command.status, 0);
    EXPECT_EQ(help.err, "");
    // Each option's second string becomes a usage line, and its first the label in the list below.
    // The descriptions line up two spaces after the longest label: '--version' has 9 characters,
    // so '--export' with 8 gets three spaces.
    EXPECT_EQ(help.out,
              "Usage: petalyx\n"
              "       petalyx --export FORMAT [--data DIR]\n"
              "       petalyx --help | --version\n"
              "\n"
              "PETALYX: the charge accounts of a flower shop.\n"
              "\n"
              "Started with no argument in the shop's data folder, it is the full-screen\n"
              "program, on a terminal of at least 80 x 24. See petalyx(1).\n"
              "\n"
              "  --export   write the data out\n"
              "  --help     show this help and exit\n"
              "  --version  show the version and exit\n");
}

// This reader is stricter than read_options: it refuses '-h' and the abbreviation '--vers'. An
// empty argument still counts as one, and anything after '--help' or '--version' is refused, even
// another valid option.
TEST(CommandLine, AnythingElseIsAUsageError) {
    struct Case {
        std::vector<const char*> args;
        std::string message;
    } cases[] = {
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"-h"}, "unknown option '-h'"},
        {{"--export"}, "unknown option '--export'"},  // not an option of this program
        {{"shop"}, "unexpected argument 'shop'"},
        {{""}, "unexpected argument ''"},
        {{"--help", "x"}, "unexpected argument 'x'"},
        {{"--version", "--help"}, "unexpected argument '--help'"},
        {{"--vers"}, "unknown option '--vers'"},
    };
    for (const auto& c : cases) {
        Answer a = read(tallix, c.args);
        EXPECT_EQ(a.command.action, Action::exit) << c.message;
        EXPECT_EQ(a.command.status, 2) << c.message;
        EXPECT_EQ(a.out, "") << c.message;
        EXPECT_EQ(a.err, "tallix: " + c.message + "\nTry 'tallix --help' for more information.\n");
    }
}

TEST(CommandLine, OwnOptionsGoBackToTheProgram) {
    Answer a = read(exporter, {"--export", "csv", "--data", "shop"});
    EXPECT_EQ(a.command.action, Action::own_option);
    // The arguments come back in order and without the program path. Nothing is split into names
    // and values here; that is left to the program.
    EXPECT_EQ(a.command.args, (std::vector<std::string>{"--export", "csv", "--data", "shop"}));
    EXPECT_EQ(a.out + a.err, "");

    std::ostringstream err;
    // The returned 2 is the exit status for a usage error, so a caller can report the error and
    // return in one statement.
    EXPECT_EQ(usage_error(exporter, "no format given", err), 2);
    EXPECT_EQ(err.str(), "petalyx: no format given\nTry 'petalyx --help' for more information.\n");
}

// read_options: getopt_long over the program's own options.
const ProgramInfo batch{"petalyx",
                        "the charge accounts of a flower shop",
                        {{"--check", "--check [--data DIR]", "check the data"},
                         {"--export", "--export FORMAT", "write the books", "FORMAT"},
                         {"--data", "", "the data folder", "DIR"}}};

// GNU getopt_long may move the pointers in the array it is given, to put plain arguments last. The
// copy is taken after the path is inserted and compares pointers, so a reader that permuted the
// caller's own array would fail here.
Answer read_with_options(std::vector<const char*> args) {
    args.insert(args.begin(), "/usr/bin/petalyx");
    const std::vector<const char*> given = args;
    std::ostringstream out, err;
    Answer a{read_options(static_cast<int>(args.size()), args.data(), batch, out, err), {}, {}};
    EXPECT_EQ(args, given) << "the caller's arguments were reordered";
    a.out = out.str();
    a.err = err.str();
    return a;
}

// Options are returned in the order given, under their full names: '--exp=csv' comes back as
// '--export' with 'csv'. One that takes no value gets an empty string. A value set apart is taken
// as it stands, even '-shop' with its leading dash or 'a=b' with its equals sign.
TEST(CommandLineOptions, ValuesJoinedOrApartInAnyOrder) {
    using Options = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::vector<const char*> args;
        Options options;
    } cases[] = {
        {{"--check", "--data=shop"}, {{"--check", ""}, {"--data", "shop"}}},
        {{"--data", "shop", "--check"}, {{"--data", "shop"}, {"--check", ""}}},
        {{"--export", "ledger", "--data", "-shop"}, {{"--export", "ledger"}, {"--data", "-shop"}}},
        {{"--exp=csv", "--dat", "a=b"}, {{"--export", "csv"}, {"--data", "a=b"}}},  // abbreviated
    };
    for (const Case& c : cases) {
        const Answer a = read_with_options(c.args);
        EXPECT_EQ(a.command.action, Action::own_option) << c.args[0];
        EXPECT_EQ(a.command.options, c.options) << c.args[0];
        EXPECT_EQ(a.out + a.err, "") << c.args[0];
    }
    EXPECT_EQ(read_with_options({}).command.action, Action::run_terminal);
}

TEST(CommandLineOptions, ShortHelpAndVersionAnswerWhateverElseWasGiven) {
    const Answer help = read_with_options({"--check", "-h"});
    EXPECT_EQ(help.command.action, Action::exit);
    EXPECT_EQ(help.command.status, 0);
    // '--data' has an empty usage string, so it gets no usage line of its own but is still listed
    // below. The value name joins the label and widens the column: '--export FORMAT' has 15
    // characters, so the descriptions start 17 after the labels do.
    EXPECT_EQ(help.out,
              "Usage: petalyx\n"
              "       petalyx --check [--data DIR]\n"
              "       petalyx --export FORMAT\n"
              "       petalyx --help | --version\n"
              "\n"
              "PETALYX: the charge accounts of a flower shop.\n"
              "\n"
              "Started with no argument in the shop's data folder, it is the full-screen\n"
              "program, on a terminal of at least 80 x 24. See petalyx(1).\n"
              "\n"
              "  --check          check the data\n"
              "  --export FORMAT  write the books\n"
              "  --data DIR       the data folder\n"
              "  --help           show this help and exit\n"
              "  --version        show the version and exit\n");
    for (const char* version : {"-V", "--version"}) {
        // A valid option read earlier does not turn the answer into own_option. A stray plain
        // argument does still win over '--help', as the error table below shows.
        const Answer a = read_with_options({"--data", "shop", version});
        EXPECT_EQ(a.command.status, 0);
        EXPECT_EQ(a.out, "petalyx " + std::string(program_version()) + "\n" + licence_lines);
    }
}

// The message names the option without its joined value, so '--bogus=1' is reported as '--bogus'.
// An empty value counts as none, whether joined or apart, and a repeated option is refused rather
// than letting the last one win.
TEST(CommandLineOptions, UsageErrorsExitTwo) {
    struct Case {
        std::vector<const char*> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--check=yes"}, "option '--check' takes no value"},
        {{"--data"}, "option '--data' needs a value"},
        {{"--check", "--data="}, "option '--data' needs a value"},
        {{"--data", ""}, "option '--data' needs a value"},
        {{"--data", "a", "--data", "b"}, "option '--data' given twice"},
        {{"--check", "shop"}, "unexpected argument 'shop'"},
        {{"--help", "extra"}, "unexpected argument 'extra'"},
        {{"shop", "--check"}, "unexpected argument 'shop'"},
    };
    for (const Case& c : cases) {
        const Answer a = read_with_options(c.args);
        EXPECT_EQ(a.command.action, Action::exit) << c.message;
        EXPECT_EQ(a.command.status, 2) << c.message;
        EXPECT_EQ(a.out, "") << c.message;
        EXPECT_EQ(a.err,
                  "petalyx: " + c.message + "\nTry 'petalyx --help' for more information.\n");
    }
}

TEST(CommandLine, AnswerThatCannotBeWrittenIsAnError) {
    std::ostringstream out, err;
    // Set before the call, the bad state makes every write to out fail, as a full disk or closed
    // pipe might. The test calls the reader directly because the read helper makes its own working
    // streams. Status 1 keeps this failure apart from a usage error's 2, and the message goes to
    // err, which still works.
    out.setstate(std::ios::badbit);
    const char* args[] = {"tallix", "--version"};
    CommandLine command = read_command_line(2, args, tallix, out, err);
    EXPECT_EQ(command.action, Action::exit);
    EXPECT_EQ(command.status, 1);
    EXPECT_EQ(err.str(), "tallix: cannot write to standard output\n");
}

}  // namespace
}  // namespace px
