// A software project as it lies on disk: a record naming its main unit and library, with tables
// of its source files filled from its list file "Project.lst" and from wildcard searches of its
// source directories. An Instance fixes the width of every file text and the capacity of every
// table. All texts are 8-bit; nothing is printed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/vorn/vorn-classified.hpp"
#include "lib/vorn/vorn-parameters.hpp"

namespace Vorn::Projects {

// One file: both texts blank-padded to the instance's Name_Length.
struct UNIT_RECORD_TYPE {
  std::string Name;  // the base name
  std::string Path;  // the path as the walk produced it
};

// A file table: entries 1 .. Count in use, at most the instance's Unit_Max.
struct LIBRARY_RECORD_TYPE {
  std::vector<UNIT_RECORD_TYPE> Units;
  std::size_t Count() const { return Units.size(); }
  void Clear() { Units.clear(); }
};

struct MAIN_RECORD_TYPE {
  std::string First;
  std::string Second;
  std::string Third;
};

class PROJECT_RECORD_TYPE : public Classified::DATA_CLASS {
 public:
  explicit PROJECT_RECORD_TYPE(bool with_ada)
      : with_ada_(with_ada) {
    if (with_ada_) Specifications.emplace();
  }

  bool With_Ada() const { return with_ada_; }

  std::string Library_Name;
  std::string Main_Name;
  std::string Path = ".";
  MAIN_RECORD_TYPE Main;
  LIBRARY_RECORD_TYPE Sources;
  LIBRARY_RECORD_TYPE Gui_Specifications;
  LIBRARY_RECORD_TYPE Web_Specifications;
  std::optional<LIBRARY_RECORD_TYPE> Specifications;  // present only With_Ada

 private:
  bool with_ada_;
};

class PROJECT_WITH_ADA_RECORD_TYPE : public PROJECT_RECORD_TYPE {
 public:
  PROJECT_WITH_ADA_RECORD_TYPE() : PROJECT_RECORD_TYPE(true) {}
  bool With_Gui = false;
};

class PROJECT_WITHOUT_ADA_RECORD_TYPE : public PROJECT_RECORD_TYPE {
 public:
  PROJECT_WITHOUT_ADA_RECORD_TYPE() : PROJECT_RECORD_TYPE(false) {}
  bool With_Gui = false;
};

// First level of the Vorna context chain. Owns its current project record.
class PROJECTS_CONTEXT_RECORD {
 public:
  PROJECTS_CONTEXT_RECORD() = default;
  explicit PROJECTS_CONTEXT_RECORD(const Parameters::PROJECTS_PARAMETERS_TYPE& parameters)
      : Projects_Parameters(parameters) {}
  PROJECTS_CONTEXT_RECORD(const PROJECTS_CONTEXT_RECORD&) = delete;
  PROJECTS_CONTEXT_RECORD& operator=(const PROJECTS_CONTEXT_RECORD&) = delete;
  virtual ~PROJECTS_CONTEXT_RECORD() = default;

  std::string First_Text;
  std::string Second_Text;
  std::string Third_Text;
  std::string Fourth_Text;
  Parameters::PROJECTS_PARAMETERS_TYPE Projects_Parameters;
  std::unique_ptr<PROJECT_RECORD_TYPE> Current_Project;
};

class Instance {
 public:
  // Constraint_Error when Name_Length is outside 1 .. 1024 or Unit_Max outside 1 .. 65536.
  Instance(std::int32_t Name_Length, std::int32_t Unit_Max);
  explicit Instance(const Parameters::PROJECTS_PARAMETERS_TYPE& parameters)
      : Instance(parameters.Name_Length, parameters.Unit_Max) {}

  std::int32_t Name_Length() const { return name_length_; }
  std::int32_t Unit_Max() const { return unit_max_; }

  // Empties Sources and attaches a new empty project description; then, when Dir/Project.lst
  // exists: line 1 names the main unit N (Main_Name: its base name without trailing blanks and
  // ".adb"), line 2 is skipped, the main sources Dir/N/N/src/*.adb are collected (a failure
  // there keeps what was added and goes on), line 3 and every further non-empty line name
  // libraries whose sources Dir/N/Lib/src/lib/*.ad? follow; after line 3, with more than one
  // source, Library_Name is the last source's name without ".ads".
  // Raises End_Error ("Dir/Project.lst:2: no second line") when the list has fewer than two
  // lines; Constraint_Error when a table
  // would exceed Unit_Max (what was added stays) or a path is longer than Name_Length.
  void Load_Project(PROJECT_RECORD_TYPE& Project, std::string_view Dir) const;

  // Adds Dir*.ad? to Sources, sorted by character codes, after what is there.
  void Add_Sources(PROJECT_RECORD_TYPE& Project, std::string_view Dir) const;

  // Empties Specifications and collects Dir*.ads into it. Constraint_Error for a record
  // without Ada.
  void Collect_Specifications(PROJECT_RECORD_TYPE& Project, std::string_view Dir) const;

  // Makes a new current project of Context (with or without Ada after Flags, With_Gui from
  // With_Gtk), collects its specification, Gtk and AWS specification tables as the flags ask,
  // then loads it from Project_Dir.
  void Prepare_Project(PROJECTS_CONTEXT_RECORD& Context,
                       const Parameters::PROJECTS_PARAMETERS_TYPE& Flags, std::string_view Spec_Dir,
                       std::string_view Gui_Dir, std::string_view Web_Dir,
                       std::string_view Project_Dir) const;

  // Walks Pattern ("/" and "\" separate levels) and appends what it finds to Table in order
  // of character codes.
  void Collect(LIBRARY_RECORD_TYPE& Table, std::string_view Pattern) const;

 private:
  std::int32_t name_length_;
  std::int32_t unit_max_;
};

// The text after the last "/" or "\".
std::string Base_Name(std::string_view Path);

// Text without its trailing blanks.
std::string Trimmed(std::string_view Text);

}  // namespace Vorn::Projects
