// The pieces of the ".adr" reader, for its tests.
#pragma once

#include <string_view>

#include "text/text.h"

namespace selvane {

// Cuts the first tab-separated field off `rest`: the field is what stands before the first tab,
// and `rest` keeps what follows that tab. Without a tab the field is all of `rest`, which becomes
// empty. Both are views of the line: cutting field after field copies nothing.
std::string_view TakeTabField(std::string_view& rest);

}  // namespace selvane
