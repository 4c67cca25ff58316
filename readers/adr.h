// The pieces of the ".adr" reader, for its tests.
#pragma once

#include <string_view>

#include "text/text.h"

namespace selvane {

// Cuts the first tab-separated field off `rest`: the field is what stands before the first tab,
// and `rest` keeps what follows that tab. Without a tab the field is all of `rest`, which becomes
// empty. `rest` is a view of the line, so cutting field after field never copies what remains.
void TakeTabField(std::string_view& rest, Text& field);

}  // namespace selvane
