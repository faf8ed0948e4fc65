// One software project: its description, its components, the work time spent on it, and how
// it is read from its directory ("Versions.lst", "Project.lst", "Copyright").
//
// A project lives in a directory named Name-Version ("Ledger-1.4.12c") in the working directory
// or under "Archives/". Projects carry no lock: only the thread that holds the list a project
// is in touches it (the main procedure at start-up and shut-down, otherwise the agent the
// console made current).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lib/q/q-strings.hpp"
#include "lib/q/q-versions.hpp"
#include "platform/time.hpp"

namespace Q::Project {

// Most components any project holds, those Create_Project gives a project, and the lines a
// component's set holds.
inline constexpr std::int32_t Max_Components_Bound = 8192;
inline constexpr std::int32_t Created_Components = 256;
inline constexpr std::size_t Component_Lines_Size = 65536;

// What is known of a project besides its components.
struct PROJECT_INFO_RECORD {
  std::string Project_Path;  // shown on the projects page; nothing sets it
  std::string Spare_Text_2;
  std::string Name;  // line 1 of "Project.lst"
  Q::Versions::version_type Version = Q::Versions::Null_Version;  // line 1 of "Versions.lst"
  Q::Versions::version_type Spare_Version = Q::Versions::Null_Version;
  platform::Duration Work_Time{0};  // beyond Work_Days whole days; may be negative
  std::int32_t Work_Days = 0;

  virtual ~PROJECT_INFO_RECORD() = default;
};

struct COMPONENT_RECORD {
  std::string Name;  // one line of "Project.lst"
  std::string Spare_Text;
  std::int32_t Spare_Number = 0;
  // Nothing here fills it; made on first use (Component_Lines_Size lines) so that a project of
  // 256 components does not reserve 16 million slots.
  std::shared_ptr<Q::Strings::WIDE_STRING_SET> Lines;
};

inline const COMPONENT_RECORD Null_Component{};

// A project with room for Max_Components components. Copyable: the copy shares the component
// line sets (none are filled by the project code).
class PROJECT_RECORD : public PROJECT_INFO_RECORD {
 public:
  // Constraint_Error when capacity is outside 0 .. Max_Components_Bound.
  explicit PROJECT_RECORD(std::int32_t capacity = 0);

  std::int32_t Max_Components() const { return max_components_; }
  // Components in use; Components holds exactly these, slot i at index i - 1.
  std::int32_t Component_Count() const { return static_cast<std::int32_t>(Components.size()); }

  // Appends a component named `name`; Constraint_Error, nothing changed, when full.
  virtual void Add_Component(const std::string& name);
  // Session_Start := time.
  virtual void Set_Session_Start(platform::Time time);
  // Work_Time += time - Session_Start. Constraint_Error, Work_Time unchanged, on overflow.
  virtual void Add_Work_Time(platform::Time time);
  // Writes the project's line of a list file: "Name-Version", one blank, the total seconds as
  // an 18-digit floating image ("Ledger-1.4.12c  3.60000000000000000E+03"), a line feed.
  // Nothing for an empty Name.
  virtual void Put_Project_Line(std::ostream& file) const;

  // Work_Days * 86400 + Work_Time, in seconds.
  long double Total_Seconds() const;
  // "Name-Version": the project's directory name.
  std::string Directory_Name() const;

  platform::Time Spare_Date_1;
  platform::Time Session_Start;
  std::shared_ptr<PROJECT_RECORD> Spare_Link;
  std::int32_t Project_Num = 0;  // 0 .. 4096; 0 for the blank project or one in no list
  std::vector<COMPONENT_RECORD> Components;
  std::string Copyright;  // line 1 of "Copyright"
  platform::Time Spare_Date_2;
  platform::Time Spare_Date_3;

 private:
  std::int32_t max_components_ = 0;
};

class ABSTRACT_PROJECT : public PROJECT_RECORD {
 public:
  using PROJECT_RECORD::PROJECT_RECORD;
};

// Every field at its default, capacity 0: the blank project at the end of the projects list,
// and the description given for a project that does not exist.
extern const PROJECT_RECORD Null_Project;

// A fresh copy of Null_Project, owned by the caller.
std::shared_ptr<PROJECT_RECORD> New_Blank_Project();

// The floating image of a total in seconds: a blank or "-", one digit, ".", 17 digits, "E",
// the exponent's sign and at least two digits (" 3.60000000000000000E+03").
std::string Seconds_Image(long double seconds);

// Builds a project (capacity 256) from `directory`, relative to `folder` (the working
// directory): "Versions.lst" line 1 is the version (an unreadable version gives 0.0.0a),
// "Project.lst" line 1 the name, line 2 skipped, every further line a component, "Copyright"
// line 1 the author line. Waits 0.1 second between the first two files. Work time, number and
// session start keep their defaults. Fails with platform::Io_Error on a missing directory or
// file, End_Error on an empty "Versions.lst" or "Copyright" or a "Project.lst" of fewer than
// two lines, Constraint_Error beyond 256 components; no project is made then. The message
// names the file, and the line when one is wrong ("Ledger-1.4.12c/Project.lst:259: more than
// 256 components").
std::shared_ptr<PROJECT_RECORD> Create_Project(const std::string& directory,
                                               const std::filesystem::path& folder = {});

}  // namespace Q::Project
