#pragma once
// A logical lock of a client for the length of one operation; Held() tells whether
// the begin succeeded.
#include "engine/storage/container/compound_file_intf.h"

namespace tdb {

class TdwCompoundFileIntf::LogicalLock {
 public:
  LogicalLock(TdwCompoundFileIntf& intf, bool write)
      : FIntf(intf), FWrite(write), FHeld(write ? intf.BeginWrite() : intf.BeginRead()) {}
  ~LogicalLock() noexcept(false) {
    if (!FHeld) return;
    if (FWrite) FIntf.EndWrite();
    else FIntf.EndRead();
  }
  LogicalLock(const LogicalLock&) = delete;
  LogicalLock& operator=(const LogicalLock&) = delete;
  bool Held() const { return FHeld; }

 private:
  TdwCompoundFileIntf& FIntf;
  bool FWrite;
  bool FHeld;
};

}  // namespace tdb
