/*
 * Turns one registration into files, organizer entries and log lines. Names_Of comes first, since
 * its result gives the later steps their paths and names. Write_Client_Project must run before
 * Run_Project_Commands, because the quick-start script is handed the text file it saves.
 * Log_New_Client prints the order's slots and totals as they stand, so they must be worked out
 * before it is called. Sessions share the organizer tree, the projects list and the order log, and
 * each is changed under its own lock.
 */
#include "servers/q-servers-clients.hpp"

#include <algorithm>

#include "platform/enums.hpp"
#include "platform/files.hpp"
#include "platform/images.hpp"
#include "platform/names.hpp"
#include "platform/process.hpp"
#include "platform/wide.hpp"
#include "servers/q-servers-orders.hpp"

namespace Q::Servers::Clients {

namespace fs = std::filesystem;

namespace {

// Only the blank L' ' is cut, so tabs and line breaks at the ends stay. Text of blanks alone gives
// an empty string, which Names_Of relies on to refuse it.
std::wstring Trim(std::wstring_view text) {
  const auto first = text.find_first_not_of(L' ');
  if (first == std::wstring_view::npos) return {};
  const auto last = text.find_last_not_of(L' ');
  return std::wstring(text.substr(first, last - first + 1));
}

// Keeps one byte for each character: codes 0 to 255 keep their value, and others become a blank,
// so the length does not change.
std::string Narrow(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c >= 0 && c <= 255 ? static_cast<char>(c) : ' ');
  return out;
}

// A static inside the function is built at its first use, even when several threads arrive
// together.
std::mutex& Log_Lock() {
  static std::mutex lock;
  return lock;
}

// Serves only when Places has no Loaded_Projects. Otherwise that list's own lock guards the
// append, and the two locks do not exclude each other.
std::mutex& Projects_List_Lock() {
  static std::mutex lock;
  return lock;
}

// The index in Flags is the position in E, so a true flag at 2 writes the image of the literal at
// position 2. Flags must be no longer than E has literals.
template <class E, std::size_t N>
void Flag_Lines(std::vector<std::wstring>& Lines, const std::array<bool, N>& Flags) {
  for (std::size_t i = 0; i < N; ++i)
    if (Flags[i]) Lines.push_back(platform::From_Latin1(platform::Image(platform::Val<E>(static_cast<long long>(i)))));
}

}  // namespace

std::optional<Names> Names_Of(const Qod::ENREGISTREMENT_RECORD& R) {
  Names n;
  n.Program = Trim(R.Solution_Model.Program_Name);
  const std::wstring client = Trim(R.Coordonates.Name);
  n.Client = Narrow(client);
  if (n.Program.empty() || n.Client.empty()) return std::nullopt;
  if (!platform::Is_Safe_Name(n.Program)) return std::nullopt;
  // The program "Demo" gives "Demo-0.0.0r". The text file, the copied directory and the list line
  // all use this one name.
  n.Directory = Narrow(n.Program) + "-" + std::string(Client_Version);
  n.Safe_Client = platform::Is_Safe_Name(client);
  return n;
}

std::optional<fs::path> Client_Directory(const Places& Where, const Names& N) {
  // The name is refused before it is joined to Web_Root, so no path is ever built from it here.
  if (!N.Safe_Client) return std::nullopt;
  fs::path web = Where.Web_Root / N.Client;
  std::error_code error;
  // The error_code form does not throw; a directory that cannot be examined counts as missing.
  if (!fs::is_directory(web, error)) return std::nullopt;
  return web;
}

// Interfaces is counted from its second element because position 0 is NONE. A Method at position 1
// with two contexts and one interface gives 1 + 2 + 1 = 4. Unlike Orders::Development_Weight, it
// leaves out Formule and the constant 1.
std::int32_t Schedule_Weight(const Qod::SOLUTION_MODEL_TYPE& Model) {
  return platform::Pos(Model.Method) +
         static_cast<std::int32_t>(std::count(Model.Context.begin(), Model.Context.end(), true)) +
         static_cast<std::int32_t>(
             std::count(Model.Interfaces.begin() + 1, Model.Interfaces.end(), true));
}

std::vector<std::wstring> Unit_List(const Qod::SOLUTION_MODEL_TYPE& Model,
                                    std::wstring_view Program) {
  std::vector<std::wstring> units = {L"org",          L"org-errors",  L"org-versions",
                                     L"org-versions-version_io",    L"org-parameters",
                                     L"org-options",  L"org-interfaces", L"org-strings"};
  // GTK matters only when WIN is set. The eight common units and the two at the end make 10
  // without WIN, 12 with WIN and GTK, and 15 with WIN alone.
  if (Model.Interfaces[platform::Pos(Qod::int_enum::WIN)]) {
    if (Model.Context[platform::Pos(Qod::context_enum::GTK)]) {
      units.insert(units.end(), {L"org-gtk_widgets", L"org-gtk_applications"});
    } else {
      units.insert(units.end(), {L"org-ansi", L"org-ansi-console", L"org-ansi-windows",
                                 L"org-windows", L"org-styles"});
    }
  }
  units.push_back(L"org-center");
  units.push_back(L"org-" + std::wstring(Program));
  return units;
}

// November gives 11 + 2 = 13, which becomes 5 January of the next year. One subtraction is enough,
// since the month is at most 14 here.
platform::Time Planning_Start(platform::Time R) {
  const platform::Time_Split r = R.Local();
  int month = r.Month + 2, year = r.Year;
  if (month > 12) {
    month -= 12;
    ++year;
  }
  return platform::Time::Of_Local(year, month, 5, std::chrono::hours(12));
}

// Adds to List without clearing it. The descent goes on below each node, whether or not it was a
// planning itself.
void Collect_Planning_Objects(const Q::Classes::Class_Access& Node,
                              std::vector<Q::Classes::Class_Access>& List) {
  if (!Node) return;
  if (dynamic_cast<const Q::Classes::PLANNING_CLASS*>(Node.get()) != nullptr) List.push_back(Node);
  for (const auto& child : Node->Data.Children) Collect_Planning_Objects(child, List);
}

bool Write_Client_Project(const Places& Where, const Names& N,
                          const Qod::ENREGISTREMENT_RECORD& R, Qod::COMMAND_RECORD& Order,
                          platform::Time Now) {
  const auto directory = Client_Directory(Where, N);
  if (!directory) return false;  // the file cannot be made: the step is skipped
  const fs::path& web = *directory;
  const fs::path file = web / (N.Directory + ".txt");
  std::vector<std::wstring> lines;
  // Whatever stops the step, the lines written so far stay in the file.
  auto save = [&] { platform::Save_File(file, platform::Wide_Lines_Text(lines)); };
  // Saving with no lines yet makes the file exist even if the axiom turns out blank. Each later
  // save passes the whole list again, not just the new lines.
  save();
  const std::wstring axiom = Trim(R.Solution_Model.Axiomatique);
  if (axiom.empty()) return false;
  lines.push_back(axiom.substr(0, 80));
  lines.push_back(L"");
  lines.push_back(N.Program);
  lines.push_back(N.Program);
  save();
  const Qod::SOLUTION_MODEL_TYPE& model = R.Solution_Model;
  // Without an organizer the step counts as failed. The search, the numbering and the append share
  // one hold of the lock, so two sessions cannot take the same Number or the same start.
  const bool added = Where.Organizer != nullptr &&
                     Where.Organizer->With_Lock([&](Q::Object_Trees::OBJECT_TREE_RECORD& tree) {
    std::vector<Q::Classes::Class_Access> plannings;
    Collect_Planning_Objects(tree.Root, plannings);
    platform::Time reference = Now;
    if (!plannings.empty()) {
      auto start = [](const Q::Classes::Class_Access& p) {
        return static_cast<const Q::Classes::PLANNING_CLASS&>(*p).From_Date;
      };
      // The latest entry is the one that starts last, not the one that ends last; its To_Date is
      // then the reference. With no planning in the tree, Now serves instead.
      const auto latest = std::max_element(
          plannings.begin(), plannings.end(),
          [&](const auto& a, const auto& b) { return start(a) < start(b); });
      reference = static_cast<const Q::Classes::PLANNING_CLASS&>(**latest).To_Date;
    }
    // The new entry goes under the root's second child, so both the root and that child must
    // exist. Collect_Planning_Objects accepts a null root, which is why this test can come after
    // it.
    if (!tree.Root || tree.Root->Data.Children.Length() < 2) return false;
    const Q::Classes::Class_Access& e = tree.Root->Data.Children.Element(2);
    if (e->Data.Child_Count < 1) return false;
    auto p = Q::Classes::PLANNING_CLASS::Create();
    Q::Classes::Init_Planning_Class(*p);
    p->From_Date = Planning_Start(reference);
    // The length is 30 days for each unit of weight plus one: weight 4 gives 150 days, and weight
    // 0 still gives 30.
    p->To_Date = p->From_Date + std::chrono::hours(24) * 30 * (Schedule_Weight(model) + 1);
    p->Data.Date = Now;
    p->Data.Number = e->Data.Child_Count + 1;
    p->Data.Name = platform::From_Latin1(N.Directory);
    auto j = Q::Classes::JOB_CLASS::Create();
    Q::Classes::Init_Class(*j, Q::Class_Enum::JOB);
    j->Data.Date = Now;
    j->Data.Name = L"Planning";
    // The job falls one hour after the planning starts, with a period of 12 hours.
    j->Data.Event_Date = p->From_Date + std::chrono::seconds(3600);
    j->Data.Period = std::chrono::seconds(43200);
    j->Data.Locality = j->Data.Define = N.Program.substr(0, 16);
    j->Data.Number = 1;
    p->Data.Children.Append(j);
    e->Data.Children.Append(p);
    // Child_Count is raised along with the append because the next entry takes its Number from it.
    e->Data.Child_Count += 1;
    return true;
  });
  // On failure the file keeps its first four lines, and the development price is not set in the
  // order.
  if (!added) return false;
  Orders::Set_Development_Price(Order, model);
  for (const auto& unit : Unit_List(model, N.Program)) lines.push_back(unit);
  lines.insert(lines.end(), {L"", platform::From_Latin1(Client_Version),
                             platform::From_Latin1(N.Client)});
  save();
  return true;
}

namespace {
// A line goes into the list only when the next start-up can read it back: the directory is not
// listed yet (a client validated twice) and its project files read (a failed copy or a
// quick-start script that made no project). Otherwise main would refuse to start.
std::string Why_Not_Listed(const fs::path& List, const fs::path& Projects,
                           const std::string& Directory) {
  if (!fs::is_regular_file(List)) return List.string() + " is missing";
  const auto text = platform::Read_File_If_Exists(List);
  if (text) {
    std::size_t start = 0;
    // Walks the text by hand so that a last line without a line break is compared too. Only the
    // part before the first blank counts: "Demo-0.0.0r 0.0" is matched as "Demo-0.0.0r".
    while (start < text->size()) {
      std::size_t end = text->find('\n', start);
      if (end == std::string::npos) end = text->size();
      const std::string_view line(text->data() + start, end - start);
      if (line.substr(0, line.find(' ')) == Directory)
        return Directory + " is already in " + List.string();
      start = end + 1;
    }
  }
  try {
    // The project made here is dropped; only whether reading it throws matters.
    Q::Project::Create_Project(Directory, Projects);
  } catch (const std::exception&) {
    return "the copied project " + (Projects / Directory).string() + " does not read";
  }
  return {};
}
}  // namespace

// Each refusal leaves through refuse, which fills *Why and answers false. What the script or the
// copy did before a refusal is not undone.
bool Run_Project_Commands(const Places& Where, const Names& N, std::string* Why) {
  auto refuse = [Why](std::string Reason) {
    if (Why != nullptr) *Why = std::move(Reason);
    return false;
  };
  const auto directory = Client_Directory(Where, N);
  if (!directory)
    return refuse(N.Safe_Client
                      ? "no member directory " + (Where.Web_Root / N.Client).string()
                      : "the client name is no name of a member directory");
  const fs::path& web = *directory;
  if (Where.Quickstart) {
    try {
      platform::Run_Options in_web;
      in_web.Directory = web;
      platform::Run_Program({Where.Quickstart->string(), (web / (N.Directory + ".txt")).string(),
                             Narrow(N.Program), std::string(Client_Version)},
                            in_web);
    } catch (const platform::Spawn_Error&) {
      // Its status is not looked at; one that cannot start goes unnoticed the same way.
    }
  }
  if (!Where.Projects) return refuse("no projects directory is set");  // like a missing list
  try {
    // The "--" ends the options of cp, so a path cannot be taken for one. The status is not looked
    // at: a failed copy shows up when Why_Not_Listed tries to read the project.
    platform::Run_Program({"cp", "-a", "-r", "--", (web / N.Directory).string(),
                           Where.Projects->string()});
  } catch (const platform::Spawn_Error&) {
  }
  const fs::path list = *Where.Projects / "Projects.lst";
  if (Where.Loaded_Projects == nullptr) {
    std::lock_guard lock(Projects_List_Lock());
    // The check and the append stay under one lock; otherwise two sessions could both find the
    // directory unlisted and both add it.
    if (auto why = Why_Not_Listed(list, *Where.Projects, N.Directory); !why.empty())
      return refuse(std::move(why));
    platform::Append_File(list, N.Directory + " " + platform::Image_Double(0.0) + "\n");
    return true;
  }
  auto& loaded = *Where.Loaded_Projects;
  std::lock_guard lock(loaded.Lock);
  if (auto why = Why_Not_Listed(list, *Where.Projects, N.Directory); !why.empty())
    return refuse(std::move(why));
  platform::Append_File(list, N.Directory + " " + platform::Image_Double(0.0) + "\n");
  std::error_code error;
  // Compares the directories themselves, not their spelling, so a link to main's folder matches.
  // An error answers false, and the loaded list is then left alone.
  if (fs::equivalent(*Where.Projects, Where.Folder, error)) {
    auto project = std::make_shared<Q::Project::PROJECT_RECORD>();
    project->Name = Narrow(N.Program);
    project->Version = Q::Versions::Version_IO::Value(Client_Version);
    // Before the blank project, like a project the MANAGER makes; a full list keeps the file's
    // line only (it is read at the next start-up).
    try {
      loaded.Insert_Before_Last(std::move(project));
    } catch (const platform::Constraint_Error&) {
    }
  }
  return true;
}

bool Append_Order_Log(const fs::path& Folder, const std::vector<std::wstring>& Lines) {
  const fs::path log = Folder / "cmd.txt";
  std::lock_guard lock(Log_Lock());
  if (!fs::is_regular_file(log)) return false;
  // A client's text is one line of the log: a line break in it would add lines of its own, a
  // forged "Transaction No" among them, which the start-up would take as a number given.
  std::vector<std::wstring> single = Lines;
  // Each break character becomes one blank, so "\r\n" leaves two. The last three codes are the
  // Unicode next line, line separator and paragraph separator.
  for (auto& line : single) std::replace_if(line.begin(), line.end(), [](wchar_t c) {
    return c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
  }, L' ');
  // The whole block goes out in one call under the lock, so blocks of different sessions do not
  // mix.
  platform::Append_File(log, platform::Wide_Lines_Text(single));
  return true;
}

bool Log_New_Client(const Places& Where, const Names& N, const Qod::ENREGISTREMENT_RECORD& R,
                    const Qod::COMMAND_RECORD& Order) {
  const std::wstring dashes(53, L'-');
  // Each frame row is 53 wide like the dashes: 2 + 49 + 2 here, and 2 + 17 + 10 + 22 + 2 for the
  // title.
  const std::wstring empty_row = L"--" + std::wstring(49, L' ') + L"--";
  std::vector<std::wstring> lines = {
      dashes, empty_row, L"--" + std::wstring(17, L' ') + L"NEW CLIENT" + std::wstring(22, L' ') + L"--",
      empty_row, dashes};
  const auto& c = R.Coordonates;
  // The texts go in untrimmed, and an empty one still takes its line, so these twelve lines keep
  // their places in the block.
  lines.insert(lines.end(), {c.Name, platform::From_Latin1(c.Email), c.Address,
                             platform::From_Latin1(c.Phone), L"", L"", R.Logiciel.Objectif,
                             R.Logiciel.Motivations, R.Logiciel.Objet, R.Logiciel.Arguments,
                             R.Solution_Model.Program_Name, R.Solution_Model.Axiomatique});
  const auto& m = R.Solution_Model;
  lines.push_back(platform::From_Latin1(platform::Image(m.Formule)));
  // The Carte flags are written only under the CARTE formula; under another one they are left out
  // even if set.
  if (m.Formule == Qod::solution_enum::CARTE) Flag_Lines<Qod::forfait_enum>(lines, m.Carte);
  lines.push_back(platform::From_Latin1(platform::Image(m.Method)));
  Flag_Lines<Qod::context_enum>(lines, m.Context);
  lines.push_back(platform::From_Latin1(platform::Image(m.Maquetage)));
  Flag_Lines<Qod::int_enum>(lines, m.Interfaces);
  lines.push_back(L"");
  lines.push_back(L"Filename : " + platform::From_Latin1(N.Directory));
  lines.push_back(L"Project Name : " + N.Program);
  lines.push_back(L"Version : " + platform::From_Latin1(Client_Version));
  for (const auto& line : Orders::Slot_Lines(Order)) lines.push_back(platform::From_Latin1(line));
  lines.push_back(L"Total HT   : " + platform::From_Latin1(Order.Total_HT.Image()) + L" euro ");
  lines.push_back(L"Total TVA  : " + platform::From_Latin1(Order.Total_TVA.Image()) + L" euro ");
  lines.push_back(L"total TTC  : " + platform::From_Latin1(Order.Total_TTC.Image()) + L" euro ");
  // The log lies in main's folder, not the web directory, so a client without a directory is
  // logged as well.
  return Append_Order_Log(Where.Folder, lines);
}

}  // namespace Q::Servers::Clients
