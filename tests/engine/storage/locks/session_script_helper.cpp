// A helper process that runs one lock-file session from a small script, so that each
// multi-process test reads as the steps of its sessions.
//
//   args: <dir> <session id> <step>...
//   in | out                      LogIn | LogOut
//   lock <from> <to>              LockTable waiting; must be granted
//   refused <from> <to>           LockTable immediate; must be refused
//   unlock <from> <to>            UnlockTable
//   rec <n> | unrec               LockRecord (must be granted) | UnlockRecord
//   move <from> <to>              AddRecordMove
//   changed <0|1>                 CheckUpdate must give this
//   signal <name> | await <name>  signal files in <dir>
//   exists <name>                 the signal file must exist now
//   waiters <n>                   polls until at least n sessions wait for a table lock
//   hang                          sleeps until killed (at most 60 s)
// Exit code 0 when every step went as expected, else 10 + the failing step's index.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/locks/lock_file.h"
#include "tests/engine/storage/locks/lock_test_support.h"
#include "tests/support/helper_process.h"

namespace {

tdb::TTdbTableLockType LockOf(const std::string& text) {
  return static_cast<tdb::TTdbTableLockType>(std::stoi(text));
}

}  // namespace

TOTO_TEST_HELPER(lock_session) {
  const std::string dir = args.at(0);
  tdb::TdwOSFileSystem fs;
  tdb::TTdbLockFile session(fs);
  session.SetSessionId(std::stoll(args.at(1)));
  session.SetSessionName("Helper" + args.at(1));
  int step = 0;
  try {
    for (std::size_t i = 2; i < args.size(); ++step) {
      const std::string& op = args[i++];
      auto next = [&]() -> const std::string& { return args.at(i++); };
      bool ok = true;
      if (op == "in") {
        session.LogIn(locktest::BaseName(dir), 6, false);
      } else if (op == "out") {
        session.LogOut();
      } else if (op == "lock") {
        const auto from = LockOf(next());
        ok = session.LockTable(from, LockOf(next()), false);
      } else if (op == "refused") {
        const auto from = LockOf(next());
        ok = !session.LockTable(from, LockOf(next()), true);
      } else if (op == "unlock") {
        const auto from = LockOf(next());
        session.UnlockTable(from, LockOf(next()));
      } else if (op == "rec") {
        ok = session.LockRecord(std::stoi(next()));
      } else if (op == "unrec") {
        session.UnlockRecord(0);
      } else if (op == "move") {
        const int from = std::stoi(next());
        session.AddRecordMove(from, std::stoi(next()));
      } else if (op == "changed") {
        ok = session.CheckUpdate() == (next() == "1");
      } else if (op == "signal") {
        locktest::Signal(dir, next());
      } else if (op == "await") {
        ok = locktest::Await(dir, next());
      } else if (op == "exists") {
        ok = locktest::FileExists(dir + "/" + next());
      } else if (op == "waiters") {
        const int wanted = std::stoi(next());
        ok = locktest::PollUntil([&] { return session.ReadLockWaiters() >= wanted; });
      } else if (op == "hang") {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        ok = false;
      } else {
        std::fprintf(stderr, "lock_session: unknown step '%s'\n", op.c_str());
        return 9;
      }
      if (!ok) {
        std::fprintf(stderr, "lock_session %s: step %d (%s) not as expected\n",
                     args[1].c_str(), step, op.c_str());
        return 10 + step;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lock_session %s: step %d failed: %s\n", args[1].c_str(), step, e.what());
    return 10 + step;
  }
  return 0;
}
