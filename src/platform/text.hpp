// Small helpers over 8-bit text that several readers of images share.
#pragma once

#include <string_view>

namespace platform {

// `text` without the blanks (' ' only, not tabs) at either end; a view into `text`.
std::string_view Trim_Blanks(std::string_view text);

}  // namespace platform
