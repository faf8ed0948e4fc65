// Outside programs for the project commands: a template tarball whose Makefile logs each
// target and its $(CURDIR), and a stub "emacs" on the PATH that logs its arguments and working
// directory.
#pragma once

#include <sys/stat.h>

#include <string>

#include "agents/projects/manager_fixture.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace commands_test {

inline const char* const Makefile =
    "TARGETS = pre tail head prepare project all msg enlight-sources clean\n"
    ".PHONY: $(TARGETS)\n"
    "$(TARGETS):\n"
    "\t@echo $@ $(CURDIR) >> make.log\n"
    "\t@echo made $@\n";

// Puts ".Ada/Torvane-6.4.0.tar.gz" in the folder: a Makefile, an empty "Project.lst",
// "Versions.lst" and "Copyright", and "Abstract.txt".
inline void Make_Template(const project_test::Folder& folder) {
  const auto staging = folder / "template";
  std::filesystem::create_directories(staging);
  platform::Save_File(staging / "Makefile", Makefile);
  for (const char* name : {"Project.lst", "Versions.lst", "Copyright", "Abstract.txt"})
    platform::Save_File(staging / name, "");
  std::filesystem::create_directories(folder / ".Ada");
  platform::Run_Options options;
  options.Directory = folder.Path();
  platform::Run_Program({"tar", "-c", "-z", "-f", ".Ada/Torvane-6.4.0.tar.gz", "-C", "template", "."},
                        options);
  std::filesystem::remove_all(staging);
}

// A stub "emacs" in folder/bin that appends "<working directory> <arguments>" to folder/emacs.log;
// keep the returned PATH setting alive while it is needed.
inline std::unique_ptr<manager_test::Scoped_Env> Stub_Editor(const project_test::Folder& folder) {
  const auto bin = folder / "bin";
  std::filesystem::create_directories(bin);
  platform::Save_File(bin / "emacs", "#!/bin/sh\necho \"$PWD $*\" >> '" + (folder / "emacs.log").string() + "'\n");
  ::chmod((bin / "emacs").c_str(), 0755);
  const char* path = getenv("PATH");
  return std::make_unique<manager_test::Scoped_Env>(
      "PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
}

inline std::string Read(const std::filesystem::path& file) {
  return platform::Read_File_If_Exists(file).value_or("<none>");
}

}  // namespace commands_test
