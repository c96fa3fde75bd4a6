#pragma once
// The background thread of an open container: every 50 ms it tries to enter the
// critical section without waiting and, when it gets it, releases physical locks
// that no logical lock needs (committing first when it held the write lock).
// An exception ends the thread; Stop returns its message so that closing can raise it.
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tdb {

class TdwCompoundFileImpl;

class TdwCompoundFileThread {
 public:
  static constexpr int kIntervalMs = 50;

  explicit TdwCompoundFileThread(TdwCompoundFileImpl& impl);
  ~TdwCompoundFileThread();
  TdwCompoundFileThread(const TdwCompoundFileThread&) = delete;
  TdwCompoundFileThread& operator=(const TdwCompoundFileThread&) = delete;

  // Stops and joins the thread; the message of the exception that ended it, if any.
  std::optional<std::string> Stop();

 private:
  void Run();

  TdwCompoundFileImpl& FImpl;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  std::optional<std::string> FFailure;
  std::thread FThread;
};

}  // namespace tdb
