// The totodb command: makes and checks the program's databases.
//
//   totodb create DIR [--force] [--league-dir DIR2] [--date YYYY-MM-DD]
//       makes DIR/Vozudedev_Ider.ozer; Wahl.Verzeichnis_FX names DIR2 (default DIR/Fixtura/)
//   totodb league DIR [--force] [--seed N] [--date YYYY-MM-DD]
//       makes the sample league database DIR/DB_Fixtura.tdbd
//   totodb league-dir DIR
//       prints the league directory that DIR/Vozudedev_Ider.ozer names (Wahl.Verzeichnis_FX)
//   totodb check DIR|FILE
//       compares a Toto database (DIR: DIR/Vozudedev_Ider.ozer) or a league database
//       (a file named DB_Fixtura.tdbd) with its schema and lists every difference
//
// Exit codes: 0 done (check: no difference), 1 refused or differences found, 2 usage
// or failure.
#include "tools/totodb/provision/command.h"

#include <cstdlib>
#include <filesystem>

#include "engine/storage/errors/exceptions.h"
#include "tools/totodb/provision/provision.h"

namespace toto::provision {
namespace {

int Usage(std::ostream& err) {
  err << "usage: totodb create DIR [--force] [--league-dir DIR] [--date YYYY-MM-DD]\n"
         "       totodb league DIR [--force] [--seed N] [--date YYYY-MM-DD]\n"
         "       totodb league-dir DIR\n"
         "       totodb check DIR|FILE\n";
  return 2;
}

struct Arguments {
  std::string Command, Dir, LeagueDir;
  bool Force = false;
  std::uint32_t Seed = 1;
  tdb::TTdbDate Date = Today();
};

bool Parse(const std::vector<std::string>& argv, Arguments& a) {
  const std::size_t argc = argv.size();
  if (argc < 2) return false;
  a.Command = argv[0];
  a.Dir = argv[1];
  for (std::size_t i = 2; i < argc; ++i) {
    const std::string& arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--force") {
      a.Force = true;
    } else if (arg == "--league-dir" && hasValue) {
      a.LeagueDir = std::filesystem::absolute(argv[++i]).string();
    } else if (arg == "--seed" && hasValue) {
      const std::string& text = argv[++i];
      char* end = nullptr;
      const unsigned long seed = std::strtoul(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0') return false;
      a.Seed = static_cast<std::uint32_t>(seed);
    } else if (arg == "--date" && hasValue) {
      if (!tdb::ParseDate(argv[++i], a.Date)) return false;
    } else {
      return false;
    }
  }
  return true;
}

int Check(const std::string& target, std::ostream& out, std::ostream& err) {
  std::filesystem::path path = target;
  if (std::filesystem::is_directory(path)) path /= kTotoDatabaseFile;
  if (!std::filesystem::is_regular_file(path)) {
    err << "totodb: no database at " << path.string() << "\n";
    return 1;
  }
  const bool league = path.filename() == kLeagueDatabaseFile;
  const std::vector<std::string> differences =
      CheckDatabase(std::filesystem::absolute(path).string(), league ? LeagueSchema() : TotoSchema());
  for (const std::string& d : differences) out << d << "\n";
  if (differences.empty()) out << path.string() << ": matches the schema\n";
  return differences.empty() ? 0 : 1;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, a)) return Usage(err);
  try {
    if (a.Command == "create") {
      out << CreateTotoDatabase(a.Dir, {a.LeagueDir, a.Date}, a.Force) << "\n";
    } else if (a.Command == "league") {
      out << CreateLeagueDatabase(a.Dir, {a.Date, a.Seed}, a.Force) << "\n";
    } else if (a.Command == "league-dir") {
      out << ReadLeagueDirectory(std::filesystem::absolute(std::filesystem::path(a.Dir) / kTotoDatabaseFile).string())
          << "\n";
    } else if (a.Command == "check") {
      return Check(a.Dir, out, err);
    } else {
      return Usage(err);
    }
  } catch (const DatabaseExists& e) {
    err << "totodb: " << e.Path() << " exists and was left unchanged; use --force to replace it\n";
    return 1;
  } catch (const std::exception& e) {
    err << "totodb: " << e.what() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace toto::provision
