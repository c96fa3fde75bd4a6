/*
 * Registers the alias as a listener of its base for the alias's whole lifetime and passes each
 * notice from the base on to the alias's own listeners. Adding a listener that is already present
 * does nothing, so each registered listener hears a notice once; removing a listener drops every
 * copy of it.
 */
#include "engine/access/relation/virtual_relation.h"

#include <algorithm>

namespace tdb {

TTdbVirtualRelation::TTdbVirtualRelation(TTdbRelation& base, std::u16string name)
    : FBase(base), FName(std::move(name)) {
  FBase.AddListener(this);
}

TTdbVirtualRelation::~TTdbVirtualRelation() { FBase.RemoveListener(this); }

void TTdbVirtualRelation::AddListener(TTdbRelationListener* listener) {
  if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
    FListeners.push_back(listener);
}

void TTdbVirtualRelation::RemoveListener(TTdbRelationListener* listener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

void TTdbVirtualRelation::RecordDeleted(std::int32_t deleted, std::int32_t moved) {
  for (TTdbRelationListener* l : FListeners) l->RecordDeleted(deleted, moved);
}

void TTdbVirtualRelation::RelationChanged() {
  for (TTdbRelationListener* l : FListeners) l->RelationChanged();
}

void TTdbVirtualRelation::RelationEmptied() {
  for (TTdbRelationListener* l : FListeners) l->RelationEmptied();
}

}  // namespace tdb
