// totodb: makes and checks the program's databases.
//
//   totodb create DIR [--force] [--league-dir DIR2] [--date YYYY-MM-DD]
//       makes DIR/Vozudedev_Ider.ozer; Wahl.Verzeichnis_FX names DIR2 (default DIR/Fixtura/)
//   totodb league DIR [--force] [--seed N] [--date YYYY-MM-DD]
//       makes the sample league database DIR/DB_Fixtura.tdbd
//   totodb check DIR|FILE
//       compares a Toto database with its schema and lists every difference
//
// Exit codes: 0 done (check: no difference), 1 refused or differences found, 2 usage
// or failure.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "tools/totodb/provision/provision.h"

namespace {

namespace pv = toto::provision;

int Usage() {
  std::cerr << "usage: totodb create DIR [--force] [--league-dir DIR] [--date YYYY-MM-DD]\n"
               "       totodb league DIR [--force] [--seed N] [--date YYYY-MM-DD]\n"
               "       totodb check DIR|FILE\n";
  return 2;
}

struct Arguments {
  std::string Command, Dir, LeagueDir;
  bool Force = false;
  std::uint32_t Seed = 1;
  tdb::TTdbDate Date = pv::Today();
};

bool Parse(int argc, char** argv, Arguments& a) {
  if (argc < 3) return false;
  a.Command = argv[1];
  a.Dir = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--force") {
      a.Force = true;
    } else if (arg == "--league-dir" && hasValue) {
      a.LeagueDir = std::filesystem::absolute(argv[++i]).string();
    } else if (arg == "--seed" && hasValue) {
      char* end = nullptr;
      const unsigned long seed = std::strtoul(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0') return false;
      a.Seed = static_cast<std::uint32_t>(seed);
    } else if (arg == "--date" && hasValue) {
      if (!tdb::ParseDate(argv[++i], a.Date)) return false;
    } else {
      return false;
    }
  }
  return true;
}

int Check(const std::string& target) {
  std::filesystem::path path = target;
  if (std::filesystem::is_directory(path)) path /= pv::kTotoDatabaseFile;
  if (!std::filesystem::is_regular_file(path)) {
    std::cerr << "totodb: no database at " << path.string() << "\n";
    return 1;
  }
  const std::vector<std::string> differences = pv::CheckDatabase(std::filesystem::absolute(path).string(), pv::TotoSchema());
  for (const std::string& d : differences) std::cout << d << "\n";
  if (differences.empty()) std::cout << path.string() << ": matches the schema\n";
  return differences.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  if (!Parse(argc, argv, a)) return Usage();
  try {
    if (a.Command == "create") {
      std::cout << pv::CreateTotoDatabase(a.Dir, {a.LeagueDir, a.Date}, a.Force) << "\n";
    } else if (a.Command == "league") {
      std::cout << pv::CreateLeagueDatabase(a.Dir, {a.Date, a.Seed}, a.Force) << "\n";
    } else if (a.Command == "check") {
      return Check(a.Dir);
    } else {
      return Usage();
    }
  } catch (const pv::DatabaseExists& e) {
    std::cerr << "totodb: " << e.Path() << " exists and was left unchanged; use --force to replace it\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "totodb: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
