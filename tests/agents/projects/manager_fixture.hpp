// A MANAGER agent over an agency of 67 x 240 whose projects lie in a scratch folder.
#pragma once

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "agency/agency_fixture.hpp"
#include "agents/projects/q-agence-manager.hpp"
#include "model/project_test_support.hpp"
#include "model/q-projects_manager.hpp"

namespace manager_test {

// Sets an environment variable (or unsets it for null) for the life of the object.
class Scoped_Env {
 public:
  Scoped_Env(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Scoped_Env() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

class Manager_Test {
 public:
  Manager_Test() {
    std::filesystem::create_directories(folder / "Archives");
  }
  ~Manager_Test() { manager.reset(); }

  // Makes the project directory Name-Version in the folder (or under "Archives").
  void Project(const std::string& name, const std::string& version, bool archived = false,
               std::vector<std::string> components = {}) {
    const std::string where = (archived ? "Archives/" : "") + name + "-" + version;
    project_test::Make_Project(folder / where, name, version, components);
  }
  // Writes both list files, loads them as the start-up does, and starts the agent.
  void Start(const std::string& projects_lst, const std::string& archives_lst = "") {
    platform::Save_File(folder / "Projects.lst", projects_lst);
    platform::Save_File(folder / "Archives/Projects.lst", archives_lst);
    Q::Projects_Manager::Load_Projects(agency.app.Projects, "Projects.lst", folder.Path());
    Q::Projects_Manager::Load_Archives(agency.app.Archived_Projects, "Archives/Projects.lst",
                                       folder.Path());
    agency.app.Projects.Projects.push_back(Q::Project::New_Blank_Project());
    Start_Agent();
  }
  void Start_Agent() {
    manager = std::make_unique<Q::Agence::Manager::MANAGER_RECORD>(agency.app, folder.Path());
  }
  // Wakes the agent at column 0 and replays what it drew since the last look.
  agency_test::Screen Wake() {
    manager->Wake.Call(0);
    return Look();
  }
  agency_test::Screen Key(wchar_t character) {
    manager->Receive_Character.Call(character);
    return Look();
  }
  agency_test::Screen Look() {
    agency_test::Screen screen(67, 240);
    last_output = agency.out.Take();
    screen.Replay(last_output);
    return screen;
  }
  std::vector<std::string> Names(const Q::Projects_Manager::PROJECTS_MANAGER_RECORD& list) const {
    std::vector<std::string> names;
    for (const auto& p : list.Projects) names.push_back(p->Name + "#" + std::to_string(p->Project_Num));
    return names;
  }
  // The bytes of a bold box frame at the given line, as the agent draws the selected box.
  std::string Bold_Box(int line, Q::Windows::Color frame, Q::Windows::Color mark) {
    auto box = agency.app.New_Window();
    box.Initialize(line, 2, 5, 118, frame, mark);
    agency.out.Take();
    box.Draw_Window_Bold();
    return agency.out.Take();
  }

  project_test::Folder folder;
  agency_test::Agency agency;
  std::unique_ptr<Q::Agence::Manager::MANAGER_RECORD> manager;
  std::string last_output;
};

}  // namespace manager_test
