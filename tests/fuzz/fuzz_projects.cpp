// "Projects.lst" (and the archive list), with the "Versions.lst", "Project.lst" and "Copyright"
// of the one project directory "P" it may name, as `main` and the generator read them. One
// input holds the four files, between "\n====\n" markers.
#include "fuzz_support.hpp"
#include "lib/vorn/vorn-projects.hpp"
#include "model/q-projects_manager.hpp"
#include "platform/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = Fuzz::Parts(Fuzz::View(data, size), 4);
  const auto& dir = Fuzz::Scratch();
  std::filesystem::create_directories(dir / "P");
  // Each project loaded waits 0.1 s by design: at most eight lines, to stay within the time-out.
  std::string_view list = parts[0];
  std::size_t at = 0;
  for (int line = 0; line < 8 && at != std::string_view::npos; ++line) {
    at = list.find('\n', at);
    if (at != std::string_view::npos) ++at;
  }
  if (at != std::string_view::npos) list = list.substr(0, at);
  const auto list_file = Fuzz::Write(dir / "Projects.lst", list);
  Fuzz::Write(dir / "P" / "Versions.lst", parts[1]);
  Fuzz::Write(dir / "P" / "Project.lst", parts[2]);
  Fuzz::Write(dir / "P" / "Copyright", parts[3]);
  try {
    Q::Projects_Manager::PROJECTS_MANAGER_RECORD projects;
    Q::Projects_Manager::Load_Projects(projects, list_file, dir);
  } catch (const platform::Error&) {
  }
  try {
    Q::Projects_Manager::PROJECTS_MANAGER_RECORD archives;
    Q::Projects_Manager::Load_Archives(archives, list_file, dir);
  } catch (const platform::Error&) {
  }
  try {
    Vorn::Projects::Instance generator(1024, 1024);
    Vorn::Projects::PROJECT_RECORD_TYPE project(true);
    generator.Load_Project(project, (dir / "P").string());
  } catch (const platform::Error&) {
  }
  return 0;
}
