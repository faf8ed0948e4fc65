/*
 * Steps the stored version and looks for sources modified after the stored start date. Both go
 * through the Store given by the caller, rereading its values just before use so that changes
 * saved by other processes count. The version step only reads the flags, so another call with the
 * same flags set steps again. The two public checks share one loop and differ in the extension,
 * the list they fill and whether they print.
 */
#include "lib/vorn/vorn-versions-environment.hpp"

#include <iostream>

#include "platform/errors.hpp"
#include "platform/time.hpp"
#include "platform/wide.hpp"

namespace Vorn::Versions::Environment {

int Update_Version(Store& versions, int Year_Now) {
  versions.Read_New_Version();
  if (!versions.New_Version) return 0;

  // A reference into the Store: Read_Version refreshes it, and each Write_Version saves what was
  // last assigned through it.
  Version_Type& v = versions.Version;
  versions.Read_Version();
  if (v.Major < Year_Now) {
    // The limit is tested before the change, so a refused step writes nothing. Major rises by one
    // per call and does not jump to the year: 3.6.14 in 2024 is saved as 4.6.14, then 4.0.14, then
    // 4.0.0.
    if (v.Major > 2397) return -1;
    v.Major += 1;
    versions.Write_Version();
    v.Minor = 0;
    versions.Write_Version();
    v.Revision = 0;
    versions.Write_Version();
  }

  versions.Read_New_Description();
  versions.Read_New_Action();
  if (versions.New_Description || versions.New_Action) {
    v.Release = 'a';
    versions.Write_Version();
  } else {
    // Without a flag, an 'a' becomes 'b' once; the next such call stops here.
    if (v.Release != 'a') return 0;
    v.Release = 'b';
    versions.Write_Version();
  }

  // Read again, since the flag may have changed on disk since the release was chosen.
  versions.Read_New_Description();
  if (versions.New_Description) {
    if (v.Minor > 364) return -1;
    v.Minor += 1;
    versions.Write_Version();
    v.Revision = 0;
    versions.Write_Version();
  }

  versions.Read_New_Action();
  if (!versions.New_Action) return 0;
  // Stops Revision at 86399. A release or Minor already written by this call stays.
  if (v.Revision > 86398) return -1;
  v.Revision += 1;
  versions.Write_Version();
  return 0;
}

int Update_Version(Store& versions) {
  return Update_Version(versions, platform::Time::Clock().Local().Year);
}

namespace {

// The text after the last "." of the last path component; empty when there is none.
std::string_view Extension(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The search covers the last component only, so "lib.d/main" has no extension. Letter case is
  // kept, so "x.ADS" does not match "ads".
  const std::size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

bool Check(Store& versions, Results::Wide_Lines_Access& list,
           const Projects::PROJECTS_CONTEXT_RECORD& context, std::string_view extension,
           bool print) {
  if (!context.Current_Project) PLATFORM_RAISE(platform::Constraint_Error);
  const Projects::LIBRARY_RECORD_TYPE& sources = context.Current_Project->Sources;
  // Gathered apart and handed over once (or at a failure, what was found before it): the list
  // is not copied again for every file found.
  Results::WIDE_LINES found;
  // Puts a new list in place rather than changing the old one, so other holders of the old list
  // see no change.
  auto hand_over = [&] {
    if (!found.empty()) list = std::make_shared<Results::WIDE_LINES>(std::move(found));
  };
  try {
    for (const Projects::UNIT_RECORD_TYPE& unit : sources.Units) {
      const std::string path = Projects::Trimmed(unit.Path);
      // Filtered first, so units of another kind need neither a date read nor an existing file.
      if (Extension(path) != extension) continue;
      versions.Read_Start_Date();
      const Date_Type& start = versions.Start_Date;
      const platform::Time since =
          platform::Time::Of_Local(start.Year, start.Month, start.Day, start.Seconds);
      // A file modified exactly at the start date does not count as new.
      if (!(platform::Modification_Time(path) > since)) continue;
      if (print) std::cout << "Modified filename : " << path << '\n' << std::flush;
      found.push_back(platform::From_Latin1(path));
    }
  } catch (...) {
    hand_over();
    throw;
  }
  // Taken before the hand-over, which moves the list away and leaves its content unspecified.
  const bool any = !found.empty();
  hand_over();
  return any;
}

}  // namespace

bool Check_New_Specifications(Store& versions, New_Files& files,
                              const Projects::PROJECTS_CONTEXT_RECORD& Context) {
  return Check(versions, files.New_Specifications, Context, "ads", false);
}

bool Check_New_Implementations(Store& versions, New_Files& files,
                               const Projects::PROJECTS_CONTEXT_RECORD& Context) {
  return Check(versions, files.New_Implementations, Context, "adb", true);
}

}  // namespace Vorn::Versions::Environment
