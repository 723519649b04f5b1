/*
 * Turns a program's arguments into a CommandLine that tells the caller what to do next, printing
 * help, version or usage errors itself but leaving the exit to the caller. There are two readers:
 * read_command_line looks at the first argument alone and passes an own option on unparsed, while
 * read_options parses the whole line with getopt_long into name and value pairs. Both build their
 * help from the option table in ProgramInfo and send refusals through usage_error. read_options
 * works on getopt's process-wide variables, so two calls must not run at the same time.
 */
#include "platform/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "text/shown_argument.h"

#ifndef PETALYX_VERSION
#error "PETALYX_VERSION must be defined by the build"
#endif

namespace px {
namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char first.
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void print_help(const ProgramInfo& program, std::ostream& out) {
    const std::string name(program.name);
    out << "Usage: " << name << '\n';
    for (const OwnOption& option : program.own_options)
        if (!option.usage.empty()) out << "       " << name << ' ' << option.usage << '\n';
    out << "       " << name << " --help | --version\n\n"
        << upper(name) << ": " << program.summary << ".\n\n"
        << "Started with no argument in the shop's data folder, it is the full-screen\n"
        << "program, on a terminal of at least 80 x 24. See petalyx(1).\n\n";
    auto shown = [](const OwnOption& option) {
        std::string text(option.name);
        if (!option.value.empty()) text.append(" ").append(option.value);
        return text;
    };
    // The column starts at the longest built-in option, 9 characters, and grows to the longest own
    // one. No option is then longer than width, so the unsigned subtraction in line cannot wrap:
    // with width 9, "--help" is followed by 9 - 6 + 2 = 5 spaces and "--version" by 2.
    std::size_t width = std::string_view("--version").size();
    for (const OwnOption& option : program.own_options)
        width = std::max(width, shown(option).size());
    auto line = [&](std::string_view option, std::string_view help) {
        out << "  " << option << std::string(width - option.size() + 2, ' ') << help << '\n';
    };
    for (const OwnOption& option : program.own_options) line(shown(option), option.help);
    line("--help", "show this help and exit");
    line("--version", "show the version and exit");
}

// An answer that could not be written (a closed pipe, a full disk) is an
// error, as with any command.
CommandLine answered(const ProgramInfo& program, std::ostream& out, std::ostream& err) {
    // Buffered output may fail only when it is flushed, so the stream is tested after the flush; a
    // test before it could report success for text that was never written.
    out.flush();
    if (out) return {CommandLine::Action::exit, 0, {}, {}};
    err << program.name << ": cannot write to standard output\n";
    return {CommandLine::Action::exit, 1, {}, {}};
}

CommandLine usage(const ProgramInfo& program, const std::string& message, std::ostream& err) {
    return {CommandLine::Action::exit, usage_error(program, message, err), {}, {}};
}

// An option as it was typed, without a value joined to it by "=".
std::string typed_option(const char* arg) {
    std::string_view text = arg;
    return std::string(text.substr(0, text.find('=')));
}

}  // namespace

const char* const licence_lines =
    "Copyright (c) 2026 The PETALYX developers\n"
    "License MIT (Expat): <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

std::string_view program_version() {
    return PETALYX_VERSION;
}

CommandLine read_command_line(int argc, const char* const* argv, const ProgramInfo& program,
                              std::ostream& out, std::ostream& err) {
    if (argc <= 1) return {};
    const std::string_view first = argv[1];
    // The whole word must match: "--name=5" does not match an own option "--name" and ends below
    // as an unknown option. On a match everything from argv[1] on is handed over unchecked, so the
    // caller has to validate the rest.
    for (const OwnOption& option : program.own_options)
        if (first == option.name)
            return {CommandLine::Action::own_option,
                    0,
                    std::vector<std::string>(argv + 1, argv + argc),
                    {}};
    if (first == "--help" || first == "--version") {
        if (argc > 2)
            return {
                CommandLine::Action::exit,
                usage_error(program, "unexpected argument '" + shown_argument(argv[2]) + "'", err),
                {},
                {}};
        if (first == "--help")
            print_help(program, out);
        else
            out << program.name << ' ' << program_version() << '\n' << licence_lines;
        return answered(program, out, err);
    }
    std::string message = first.starts_with("-") ? "unknown option '" : "unexpected argument '";
    return {CommandLine::Action::exit,
            usage_error(program, message + shown_argument(first) + "'", err),
            {},
            {}};
}

CommandLine read_command_line(int argc, const char* const* argv, const ProgramInfo& program) {
    return read_command_line(argc, argv, program, std::cout, std::cerr);
}

CommandLine read_options(int argc, const char* const* argv, const ProgramInfo& program,
                         std::ostream& out, std::ostream& err) {
    if (argc <= 1) return {};
    // Own options return 1000 plus their index, above any character code, so they cannot collide
    // with 'h', 'V', ':' or '?'. The third own option returns 1002, and subtracting the base gives
    // index 2 again.
    constexpr int own_base = 1000;
    std::vector<std::string> names;  // getopt_long keeps pointers into these
    // Without the reserve a growing vector would move its strings, and the c_str pointers already
    // stored in the table would dangle.
    names.reserve(program.own_options.size());
    std::vector<option> table;
    for (std::size_t i = 0; i < program.own_options.size(); ++i) {
        const OwnOption& own = program.own_options[i];
        // getopt_long expects long names without their leading dashes.
        names.emplace_back(own.name.substr(own.name.starts_with("--") ? 2 : 0));
        table.push_back({names.back().c_str(), own.value.empty() ? no_argument : required_argument,
                         nullptr, own_base + static_cast<int>(i)});
    }
    table.push_back({"help", no_argument, nullptr, 'h'});
    table.push_back({"version", no_argument, nullptr, 'V'});
    table.push_back({nullptr, 0, nullptr, 0});

    // getopt_long may reorder its array; the caller's stays as it was.
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);

    CommandLine command{CommandLine::Action::own_option, 0, {}, {}};
    bool help = false, version = false;
    optind = 0;  // a fresh scan, as if never called
    opterr = 0;  // the messages are ours
    for (;;) {
        // The "+" stops the scan at the first word that is not an option, and the ":" makes a
        // missing value come back as ':' instead of '?'.
        const int found = getopt_long(argc, args.data(), "+:hV", table.data(), nullptr);
        if (found == -1) break;
        // After a long option is refused, optind already points past it, so the word before is the
        // one typed. Only the error branches use it.
        const char* typed = args[static_cast<std::size_t>(optind) - 1];
        if (found == 'h') {
            // Help is only noted here, so a mistake later on the line still wins: "--help --bogus"
            // is refused, not answered.
            help = true;
        } else if (found == 'V') {
            version = true;
        } else if (found == ':') {
            return usage(program, "option '" + typed_option(typed) + "' needs a value", err);
        } else if (found == '?') {
            if (optopt >= own_base)
                return usage(program, "option '" + typed_option(typed) + "' takes no value", err);
            // For an unknown letter optopt holds that letter, so "-hx" is reported as "-x"; for an
            // unknown long name it is 0 and the typed word is shown.
            const std::string shown =
                optopt != 0 ? "-" + std::string(1, static_cast<char>(optopt)) : typed_option(typed);
            return usage(program, "unknown option '" + shown + "'", err);
        } else {
            const OwnOption& own = program.own_options[static_cast<std::size_t>(found - own_base)];
            const std::string value = optarg ? optarg : "";
            // An empty value, as in "--name=", satisfies getopt_long but is refused here like a
            // missing one.
            if (!own.value.empty() && value.empty())
                return usage(program, "option '" + std::string(own.name) + "' needs a value", err);
            // The comparison uses the table's name, not the typed word, so an abbreviation that
            // getopt_long accepts counts as the same option.
            for (const auto& given : command.options)
                if (given.first == own.name)
                    return usage(program, "option '" + std::string(own.name) + "' given twice",
                                 err);
            command.options.emplace_back(std::string(own.name), value);
        }
    }
    if (optind < argc)
        return usage(
            program,
            "unexpected argument '" + std::string(args[static_cast<std::size_t>(optind)]) + "'",
            err);
    if (help) {
        print_help(program, out);
        return answered(program, out, err);
    }
    if (version) {
        out << program.name << ' ' << program_version() << '\n' << licence_lines;
        return answered(program, out, err);
    }
    return command;
}

CommandLine read_options(int argc, const char* const* argv, const ProgramInfo& program) {
    return read_options(argc, argv, program, std::cout, std::cerr);
}

bool enter_data_folder(std::string_view program, const std::string& dir) {
    std::error_code ec;
    // The change holds for the whole process, so relative paths used afterwards resolve in this
    // folder. The error_code form reports a failure without throwing.
    std::filesystem::current_path(dir, ec);
    if (!ec) return true;
    std::cerr << program << ": cannot work in the data folder " << shown_argument(dir) << ": "
              << ec.message() << '\n';
    return false;
}

int usage_error(const ProgramInfo& program, std::string_view message, std::ostream& err) {
    err << program.name << ": " << message << '\n'
        << "Try '" << program.name << " --help' for more information.\n";
    err.flush();
    return usage_status;
}

int usage_error(const ProgramInfo& program, std::string_view message) {
    return usage_error(program, message, std::cerr);
}

}  // namespace px
