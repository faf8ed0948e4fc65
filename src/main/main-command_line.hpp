// The first work of `main`: the main interface from the command line and the options file, the
// one-shot actions (help, version, setting and printing the shared total), and otherwise the
// terminal geometry and colour style of the run.
#pragma once

#include "lib/q/q.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Main::Command_Line {

// What the rest of the run is built with.
struct Run_Settings {
  int Term_Lines = 67;     // 1 .. 82
  int Term_Columns = 240;  // 1 .. 320
  Q::Style_Enum Style = Q::Style_Enum::COLOR_AND_COLOR;
};

// Reads `arguments` (without the program name) and the options file of `folder` (the agency's
// directory, where the shared total lives too), writing its lines to `output`, and acts:
// the first given of -h, -v, -i, -t runs and nothing is returned; otherwise the settings.
// Raises, after the interface's own lines, the option reader's error; platform::Constraint_Error
// for an -i amount that is not a decimal within -999999.99 .. 999999.99 (the total unchanged),
// for a geometry that is not LINESxCOLUMNS within 1..82 x 1..320, and, after
// "Style error : not an style", for an unknown style.
std::optional<Run_Settings> Read_Command_Line(std::span<const std::string> arguments,
                                              const std::filesystem::path& folder,
                                              const std::function<void(std::string_view)>& output);

}  // namespace Main::Command_Line
