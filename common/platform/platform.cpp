/*
 * Supplies the platform's own data folder to file lookup and, with its clock, to failure logging.
 */
#include "platform/platform.h"

#include "store/failure_log.h"

namespace px {

Platform::Platform(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

std::filesystem::path Platform::data_file(std::string_view name) const {
    return find_data_file(data_dir_, name);
}

// The five-argument call picks another overload, so this does not recurse.
void log_failure(Platform& platform, std::string_view what) {
    log_failure(platform.data_dir(), platform.date_text(), platform.time_text(), logging_program(),
                what);
}

}  // namespace px
