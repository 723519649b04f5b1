#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/command_line.h"

namespace px {
namespace {

const ProgramInfo tallix{"tallix", "prints the month activity sheet"};
const ProgramInfo exporter{"petalyx",
                           "the charge accounts of a flower shop",
                           {{"--export", "--export FORMAT [--data DIR]", "write the data out"}}};

struct Answer {
    CommandLine command;
    std::string out, err;
};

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
    EXPECT_NE(version.out.find("\nLicense MIT"), std::string::npos);
    EXPECT_EQ(version.err, "");

    Answer help = read(exporter, {"--help"});
    EXPECT_EQ(help.command.action, Action::exit);
    EXPECT_EQ(help.command.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out,
              "Usage: petalyx\n"
              "       petalyx --export FORMAT [--data DIR]\n"
              "       petalyx --help | --version\n"
              "\n"
              "PETALYX: the charge accounts of a flower shop.\n"
              "\n"
              "Started with no argument in the shop's data folder, it is the full-screen\n"
              "program, on a terminal of at least 80 x 25. See petalyx(1).\n"
              "\n"
              "  --export   write the data out\n"
              "  --help     show this help and exit\n"
              "  --version  show the version and exit\n");
}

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
    EXPECT_EQ(a.command.args, (std::vector<std::string>{"--export", "csv", "--data", "shop"}));
    EXPECT_EQ(a.out + a.err, "");

    std::ostringstream err;
    EXPECT_EQ(usage_error(exporter, "no format given", err), 2);
    EXPECT_EQ(err.str(), "petalyx: no format given\nTry 'petalyx --help' for more information.\n");
}

TEST(CommandLine, AnswerThatCannotBeWrittenIsAnError) {
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    const char* args[] = {"tallix", "--version"};
    CommandLine command = read_command_line(2, args, tallix, out, err);
    EXPECT_EQ(command.action, Action::exit);
    EXPECT_EQ(command.status, 1);
    EXPECT_EQ(err.str(), "tallix: cannot write to standard output\n");
}

}  // namespace
}  // namespace px
