#pragma once
// Internal: a relation's read lock held for a scope (index walks read the index files
// while another process may write them).
#include "engine/access/relation/relation.h"

namespace tdb {

class TTdbReadLock {
 public:
  explicit TTdbReadLock(TTdbRelation& relation) : FRelation(relation) { FRelation.BeginRead(true); }
  ~TTdbReadLock() { FRelation.EndRead(); }
  TTdbReadLock(const TTdbReadLock&) = delete;
  TTdbReadLock& operator=(const TTdbReadLock&) = delete;

 private:
  TTdbRelation& FRelation;
};

}  // namespace tdb
