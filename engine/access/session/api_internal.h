#pragma once
// Internal to the handle interface: what its source files share.
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/access/session/api.h"

namespace tdb {

class TTdbLocalSession;
class TTdbCursor;
class TTdbRelation;

// A reference to the body a handle call runs on its session: the caller's callable,
// neither copied nor allocated (it lives for the whole call), since every record a
// dataset fetches passes through here.
class TSessionBody {
 public:
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TSessionBody> &&
             std::is_invocable_r_v<TdbResult, F&, TTdbLocalSession&>)
  TSessionBody(F&& body)  // NOLINT(google-explicit-constructor): takes lambdas as they are
      : FBody(const_cast<void*>(static_cast<const void*>(std::addressof(body)))),
        FCall([](void* b, TTdbLocalSession& s) -> TdbResult { return (*static_cast<std::remove_reference_t<F>*>(b))(s); }) {}
  TdbResult operator()(TTdbLocalSession& session) const { return FCall(FBody, session); }

 private:
  void* FBody;
  TdbResult (*FCall)(void*, TTdbLocalSession&);
};

// Runs body on the session; a failure becomes the session's last error and `failure`.
// −105 for a session handle that names no session.
TdbResult RunOnSession(int sessionHdl, TdbResult failure, TSessionBody body);
// The same on a session known to be alive (a session closes its cursors before it goes).
TdbResult RunOnSession(TTdbLocalSession& session, TdbResult failure, TSessionBody body);
// Closes every cursor of the session (before the session or its database closes).
void CloseSessionCursors(int sessionHdl);
// Closes every statement of the session (their result cursors first).
void CloseSessionStatements(int sessionHdl);
// Gives a cursor of the session a table handle (engine error 99 when none is free).
int AddSessionCursor(int sessionHdl, std::unique_ptr<TTdbCursor> cursor);
// The column list of a relation as the handle interface reports it.
std::vector<TdbColumnInfo> RelationColumnInfos(const TTdbRelation& relation);

}  // namespace tdb
