/*
 * Runs the container's background loop on a thread started in the constructor and stopped by Stop
 * or the destructor. Stop sets the shared FStop under FMutex and then wakes the thread, so a
 * sleeping loop ends at once instead of after its interval.
 */
#include "engine/storage/container/compound_file_thread.h"

#include <chrono>

#include "engine/storage/container/compound_file_impl.h"

namespace tdb {

TdwCompoundFileThread::TdwCompoundFileThread(TdwCompoundFileImpl& impl)
    : FImpl(impl), FThread([this] { Run(); }) {}

TdwCompoundFileThread::~TdwCompoundFileThread() { Stop(); }

void TdwCompoundFileThread::Stop() {
  {
    std::lock_guard<std::mutex> g(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TdwCompoundFileThread::Run() {
  std::unique_lock<std::mutex> lk(FMutex);
  while (!FStop) {
    FWake.wait_for(lk, std::chrono::milliseconds(kIntervalMs), [this] { return FStop; });
    if (FStop) break;
    // With try_to_lock, the thread skips a round while a client holds the critical section instead
    // of waiting for it.
    std::unique_lock<std::recursive_mutex> cs(FImpl.CriticalSection(), std::try_to_lock);
    if (!cs.owns_lock() || FImpl.FThreadFailure) continue;
    try {
      FImpl.ReleaseIdleLock();
    } catch (const std::exception& e) {
      // Reported at the next call; other processes must not wait for this one.
      FImpl.SetThreadFailure(e.what());
      FImpl.ReleasePhysical();
    }
  }
}

}  // namespace tdb
