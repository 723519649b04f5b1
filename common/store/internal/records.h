// The account search's own comparison, for the store alone: the screens
// find accounts through search_accounts and account_with_names
// (store/records.h).
#pragma once

#include <string_view>

namespace px {

// Whether stored names equal typed ones whole: each typed name is at most
// its field and the field holds it followed by blanks only.
bool names_equal(std::string_view stored_last, std::string_view stored_first,
                 std::string_view typed_last, std::string_view typed_first);

}  // namespace px
