// Life cycle of an open container: opening, closing, the process-wide list of open
// containers and client registration.
#include "engine/storage/container/compound_file_impl.h"

#include <cstdio>
#include <exception>

#include "engine/storage/container/compound_file_thread.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_path.h"
#include "engine/storage/container/master_file.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_system.h"

namespace tdb {

namespace {
// The list of open containers and its mutex are made on first use and never freed.
// Containers are closed by objects with static lifetime (the page manager's
// file-system registry, the session list) while the process ends, in an order the
// container cannot control; a list that is never destroyed is there for each of those
// closes. It holds only weak references, so nothing is kept open by it.
std::mutex& OpenListMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<std::weak_ptr<TdwCompoundFileImpl>>& OpenList() {
  static auto* list = new std::vector<std::weak_ptr<TdwCompoundFileImpl>>;
  return *list;
}
}  // namespace

TdwCompoundFileImpl::TdwCompoundFileImpl(std::string fileName, bool readOnly, bool exclusive)
    : FFileName(std::move(fileName)),
      FReadOnly(readOnly),
      FExclusive(exclusive),
      FCache([this](TdwTileSlot& slot) { WriteTile(slot.TileNo, slot.Data.get(), slot.TileNo); }) {}

TdwCompoundFileImpl::~TdwCompoundFileImpl() {
  if (!IsOpen()) return;
  // Clients close their container before they let it go. One that did not is a
  // programming error; it is reported and the file closed, since a destructor
  // cannot raise.
  std::fprintf(stderr, "%s (%s)\n", container_msg::kMustClose, FFileName.c_str());
  try {
    Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", FFileName.c_str(), e.what());
  }
}

std::int64_t TdwCompoundFileImpl::OsFileSize() {
  const std::int64_t size = FHandle.Size();
  return size < 0 ? 0 : size;
}

void TdwCompoundFileImpl::Open() {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  const std::uint32_t mode = (FReadOnly ? fmOpenRead : fmOpenReadWrite) |
                             (FExclusive ? fmShareExclusive : fmShareDenyNone);
  FHandle = platform::OsFile::Open(FFileName, mode);
  if (!FHandle.IsOpen()) ThrowInOut(container_msg::kCannotOpen, FFileName);
  try {
    if (!TakePhysicalRead()) ThrowInOut(container_msg::kCannotLock, FFileName);
    FVirtualFiles.clear();
    FCache.Clear();
    auto master = std::make_unique<TdwMasterFile>(*this);
    FMasterFile = master.get();
    FVirtualFiles.push_back(std::move(master));
    FMasterFile->Load();
    auto root = std::make_unique<TdwVirtualDirectory>(*this);
    FRootDir = root.get();
    FVirtualFiles.push_back(std::move(root));
    FRootDir->Size();  // checks the root directory's size
    FDurableCount = TileCount();
    ReleasePhysical();
    FCompoundFileThread = std::make_unique<TdwCompoundFileThread>(*this);
  } catch (...) {
    FVirtualFiles.clear();
    FCache.Clear();
    FMasterFile = nullptr;
    FRootDir = nullptr;
    FPhysicalLockType = pltNone;
    FHandle.Close();  // also drops every lock of this open file
    throw;
  }
}

void TdwCompoundFileImpl::Close() {
  if (!IsOpen()) return;
  if (FCompoundFileThread) {
    FCompoundFileThread->Stop();
    FCompoundFileThread.reset();
  }
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  const std::optional<std::string> threadFailure = TakeThreadFailure();
  std::exception_ptr failure;
  try {
    ReleaseIdleLock();
  } catch (...) {
    failure = std::current_exception();
  }
  const bool activeLock = FPhysicalLockType != pltNone;
  // The file is closed in any case, so that a failure does not leave it open.
  FVirtualFiles.clear();
  FCache.Clear();
  FFreeLater.clear();
  FFreshList.clear();
  FFresh.clear();
  FUsed.clear();
  FMasterFile = nullptr;
  FRootDir = nullptr;
  FPhysicalLockType = pltNone;
  FHandle.Close();
  if (threadFailure) throw EdwCompoundFileError(*threadFailure);
  if (failure) std::rethrow_exception(failure);
  if (activeLock) throw EInOutError(container_msg::kClosingWithLock);
}

// Names are compared exactly: on this platform file names differ by case, and two
// names that differ only by case are two files that must not share one cache.
std::shared_ptr<TdwCompoundFileImpl> TdwCompoundFileImpl::FindOpen(const std::string& fileName) {
  std::lock_guard<std::mutex> g(OpenListMutex());
  for (auto& w : OpenList())
    if (auto impl = w.lock(); impl && impl->FFileName == fileName) return impl;
  return nullptr;
}

void TdwCompoundFileImpl::AddOpen(const std::shared_ptr<TdwCompoundFileImpl>& impl) {
  std::lock_guard<std::mutex> g(OpenListMutex());
  OpenList().push_back(impl);
}

void TdwCompoundFileImpl::RemoveOpen(const TdwCompoundFileImpl* impl) {
  std::lock_guard<std::mutex> g(OpenListMutex());
  auto& list = OpenList();
  for (auto it = list.begin(); it != list.end();) {
    auto p = it->lock();
    if (!p || p.get() == impl) it = list.erase(it);
    else ++it;
  }
}

int TdwCompoundFileImpl::RegisterClient() {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  for (std::size_t i = 0; i < FLocks.size(); ++i)
    if (FLocks[i].Read == -1 && FLocks[i].Write == -1) {
      FLocks[i] = TdwClientLocks{0, 0, {}};
      return static_cast<int>(i) + 1;
    }
  const std::size_t pos = FLocks.size();
  FLocks.resize(pos + 10);
  FLocks[pos] = TdwClientLocks{0, 0, {}};
  return static_cast<int>(pos) + 1;
}

void TdwCompoundFileImpl::UnregisterClient(int clientHdl) {
  std::lock_guard<std::recursive_mutex> cs(FCriticalSection);
  if (clientHdl < 1 || clientHdl > static_cast<int>(FLocks.size())) return;
  // Logical locks the client still holds end with it.
  FLocks[clientHdl - 1] = TdwClientLocks{};
  FLockReleased.notify_all();
}

int TdwCompoundFileImpl::ClientCount() const {
  int n = 0;
  for (const auto& l : FLocks)
    if (!(l.Read == -1 && l.Write == -1)) ++n;
  return n;
}

}  // namespace tdb
