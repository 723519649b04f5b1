// The command line that every program shares. Started with no argument, a
// program is the full-screen program. --help and --version answer on
// standard output without the terminal or the data folder. A program may
// have options of its own: when the first argument is one of them, the
// arguments go back to the program. Anything else is a usage error: a
// message on standard error and exit status 2.
//
//   const ProgramInfo program{"tallix", "prints the month activity sheet"};
//   CommandLine command = read_command_line(argc, argv, program);
//   if (command.action == CommandLine::Action::exit) return command.status;
//   // run_terminal: the full-screen program
//
// read_options reads the same with getopt_long, for a program whose own
// options come in any order and take values ("--data=DIR" or "--data DIR");
// -h and -V stand for --help and --version, and an option's unique
// abbreviation for the option:
//
//   const ProgramInfo program{"petalyx", "the charge accounts of a flower shop",
//                             {{"--check", "--check [--data DIR]", "check the data"},
//                              {"--data", "", "the data folder", "DIR"}}};
//   CommandLine command = read_options(argc, argv, program);
//   // own_option: command.options is {{"--check", ""}, {"--data", "shop"}}
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace px {

// An option that the program handles itself, as --help shows it.
struct OwnOption {
    std::string_view name;        // "--export"
    std::string_view usage;       // "--export FORMAT [--data DIR] [--output FILE]"; empty for an
                                  // option that only goes with others
    std::string_view help;        // one line
    std::string_view value = {};  // "FORMAT" for an option that takes a value (read_options)
};

struct ProgramInfo {
    std::string_view name;     // the command, in lower case: "petalyx"
    std::string_view summary;  // one line for --help
    std::vector<OwnOption> own_options = {};
};

struct CommandLine {
    enum class Action { run_terminal, exit, own_option };
    Action action = Action::run_terminal;
    int status = 0;                 // for exit
    std::vector<std::string> args;  // for own_option: every argument, from the first
    // For own_option of read_options: the options given, in their order, by
    // their full names, with their values ("" for an option without one).
    std::vector<std::pair<std::string, std::string>> options;
};

inline constexpr int usage_status = 2;

// The option every program takes: the shop's data folder.
inline constexpr OwnOption data_folder_option{
    "--data", "--data DIR", "the shop's data folder (default: the current folder)", "DIR"};

// Makes `dir` the folder the program works in, so that the programs it
// starts (they start in the same folder) work on the same shop. False, with
// the reason on standard error, when it cannot.
bool enter_data_folder(std::string_view program, const std::string& dir);

// The version of this build, as --version shows it.
std::string_view program_version();
// What --version prints under the version line: the copyright and licence.
extern const char* const licence_lines;

// What the arguments ask for; --help, --version and usage errors are
// answered here (on `out` and `err`), leaving only the exit status.
CommandLine read_command_line(int argc, const char* const* argv, const ProgramInfo& program,
                              std::ostream& out, std::ostream& err);
CommandLine read_command_line(int argc, const char* const* argv, const ProgramInfo& program);

// The program's own options with getopt_long. Usage errors: an unknown
// option, a value missing, empty or not wanted, an own option given twice,
// an argument that is no option. Then --help or -h, --version or -V answer
// whatever else was given; otherwise own_option with the options.
CommandLine read_options(int argc, const char* const* argv, const ProgramInfo& program,
                         std::ostream& out, std::ostream& err);
CommandLine read_options(int argc, const char* const* argv, const ProgramInfo& program);

// A usage error found by the program in its own options: the message and
// where to find help on `err`; returns the exit status.
int usage_error(const ProgramInfo& program, std::string_view message, std::ostream& err);
int usage_error(const ProgramInfo& program, std::string_view message);

}  // namespace px
