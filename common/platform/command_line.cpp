#include "platform/command_line.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <ostream>

#ifndef PETALYX_VERSION
#error "PETALYX_VERSION must be defined by the build"
#endif

namespace px {
namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void print_help(const ProgramInfo& program, std::ostream& out) {
    const std::string name(program.name);
    out << "Usage: " << name << '\n';
    for (const OwnOption& option : program.own_options)
        out << "       " << name << ' ' << option.usage << '\n';
    out << "       " << name << " --help | --version\n\n"
        << upper(name) << ": " << program.summary << ".\n\n"
        << "Started with no argument in the shop's data folder, it is the full-screen\n"
        << "program, on a terminal of at least 80 x 25. See petalyx(1).\n\n";
    std::size_t width = std::string_view("--version").size();
    for (const OwnOption& option : program.own_options) width = std::max(width, option.name.size());
    auto line = [&](std::string_view option, std::string_view help) {
        out << "  " << option << std::string(width - option.size() + 2, ' ') << help << '\n';
    };
    for (const OwnOption& option : program.own_options) line(option.name, option.help);
    line("--help", "show this help and exit");
    line("--version", "show the version and exit");
}

// An answer that could not be written (a closed pipe, a full disk) is an
// error, as with any command.
CommandLine answered(const ProgramInfo& program, std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) return {CommandLine::Action::exit, 0, {}};
    err << program.name << ": cannot write to standard output\n";
    return {CommandLine::Action::exit, 1, {}};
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
    for (const OwnOption& option : program.own_options)
        if (first == option.name)
            return {CommandLine::Action::own_option, 0,
                    std::vector<std::string>(argv + 1, argv + argc)};
    if (first == "--help" || first == "--version") {
        if (argc > 2)
            return {CommandLine::Action::exit,
                    usage_error(program, "unexpected argument '" + std::string(argv[2]) + "'", err),
                    {}};
        if (first == "--help")
            print_help(program, out);
        else
            out << program.name << ' ' << program_version() << '\n' << licence_lines;
        return answered(program, out, err);
    }
    std::string message = first.starts_with("-") ? "unknown option '" : "unexpected argument '";
    return {CommandLine::Action::exit,
            usage_error(program, message + std::string(first) + "'", err),
            {}};
}

CommandLine read_command_line(int argc, const char* const* argv, const ProgramInfo& program) {
    return read_command_line(argc, argv, program, std::cout, std::cerr);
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
