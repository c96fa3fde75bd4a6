#pragma once
// The background thread of an open container: every 50 ms it tries to enter the
// critical section without waiting and, when it gets it, releases physical locks
// that no logical lock needs (committing first when it held the write lock).
// A failure (say the disk is full while committing) releases the physical locks and
// is kept by the container, which raises it at the next call of any client (or at
// close); until then the thread leaves the container alone.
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

  // Stops and joins the thread.
  void Stop();

 private:
  void Run();

  TdwCompoundFileImpl& FImpl;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace tdb
