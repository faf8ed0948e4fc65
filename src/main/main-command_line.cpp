#include "main/main-command_line.hpp"

#include <sstream>

#include "lib/q/q-interfaces.hpp"
#include "lib/q/q-shared.hpp"
#include "lib/q/q-versions.hpp"
#include "platform/enums.hpp"
#include "platform/errors.hpp"
#include "platform/wide.hpp"

namespace Main::Command_Line {

using Q::Flag_Enum;

std::optional<Run_Settings> Read_Command_Line(std::span<const std::string> arguments,
                                              const std::filesystem::path& folder,
                                              const std::function<void(std::string_view)>& output) {
  auto put_line = [&](std::string_view line) { output(std::string(line) + "\n"); };

  Q::Interfaces::INTERFACE_RECORD interface;
  {
    // The interface writes on a stream; its lines go out through `output` like every other.
    std::ostringstream said;
    try {
      Q::Interfaces::Initialize_Main_Interface(interface, arguments, folder, said);
    } catch (...) {
      output(said.str());
      throw;
    }
    output(said.str());
  }

  const auto help = interface.Get_Parameter(Flag_Enum::HELP);
  const auto version = interface.Get_Parameter(Flag_Enum::VERSION);
  const auto initialize = interface.Get_Parameter(Flag_Enum::INITIALIZE);
  const auto geometry = interface.Get_Parameter(Flag_Enum::GEOMETRY);
  const auto style = interface.Get_Parameter(Flag_Enum::STYLE);
  const auto total = interface.Get_Parameter(Flag_Enum::TOTAL);

  put_line("Going to set parameters...");
  if (help.Given) {
    std::ostringstream text;
    interface.Print_Help(text);
    output(text.str());
    return std::nullopt;
  }
  if (version.Given) {
    put_line(Q::Versions::Version_IO::Image(Q::Versions::Version, '.'));
    return std::nullopt;
  }
  // No separate setting of the parameters: Initialize_Main_Interface has already copied both
  // option tables into their kits and merged them, and copying either table again would undo
  // the merge. No warning can be due either: the readers refuse an option without its value.

  if (initialize.Given) {
    Q::Shared::SHARED_TOTAL shared(folder);
    // Checked before anything is stored: a bad amount leaves the file as it was.
    shared.Total_Sum =
        Q::Shared::Total_Sum_Type::Value(platform::To_Latin1(initialize.Value.value_or(L"")));
    shared.Write_Total_Sum();
    return std::nullopt;
  }
  if (total.Given) {
    Q::Shared::SHARED_TOTAL shared(folder);
    shared.Read_Total_Sum();
    put_line(shared.Total_Sum.Image());
    return std::nullopt;
  }

  Run_Settings settings;
  if (geometry.Given) {
    const std::wstring text = geometry.Value.value_or(L"");
    settings.Term_Lines = Q::Interfaces::Geometry_Lines(text);
    settings.Term_Columns = Q::Interfaces::Geometry_Columns(text);
    if (settings.Term_Lines > 82 || settings.Term_Columns > 320)
      throw platform::Constraint_Error("geometry out of range");
  }
  if (style.Given) {
    try {
      settings.Style =
          platform::Value<Q::Style_Enum>(platform::To_Latin1(style.Value.value_or(L"")));
    } catch (const platform::Constraint_Error&) {
      put_line("Style error : not an style");
      throw;
    }
  }
  put_line("Going to make Agence...");
  return settings;
}

}  // namespace Main::Command_Line
