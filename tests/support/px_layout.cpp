// The record layouts for the shell tests, so their record images take their
// widths from the same tables as the programs.
//
//   px_layout                      every field: KIND NAME OFFSET WIDTH JUSTIFIED
//                                  ("account zip 96 10 left")
//   px_layout account TEXT...      the test record builder's image of the texts,
//   px_layout transaction TEXT...  in layout order (a text left out is blank)
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"
#include "support/records_builder.h"

namespace {

template <class Record, std::size_t N>
void print_layout(const char* kind, const px::RecordLayout<Record, N>& layout) {
    for (std::size_t i = 0; i < N; ++i) {
        const auto& f = layout.fields[i];
        std::printf("%s %.*s %zu %zu %s\n", kind, static_cast<int>(f.name.size()), f.name.data(),
                    layout.offset(i), f.width,
                    f.justified == px::Justified::left ? "left" : "by_writer");
    }
}

// The texts of the fields, blank past the ones given.
std::vector<std::string> texts(int argc, char** argv, std::size_t fields) {
    std::vector<std::string> out(argv + 2, argv + argc);
    out.resize(std::max(out.size(), fields));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        print_layout("account", px::AccountRecord::layout);
        print_layout("transaction", px::TransactionRecord::layout);
        return 0;
    }
    const std::string_view kind = argv[1];
    std::string image;
    if (kind == "account") {
        auto t = texts(argc, argv, px::AccountRecord::layout.fields.size());
        image = px::account_record({t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]});
    } else if (kind == "transaction") {
        auto t = texts(argc, argv, px::TransactionRecord::layout.fields.size());
        image = px::transaction_record(
            {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10]});
    } else {
        std::fprintf(stderr, "usage: px_layout [account|transaction TEXT...]\n");
        return 2;
    }
    std::fwrite(image.data(), 1, image.size(), stdout);
    return 0;
}
