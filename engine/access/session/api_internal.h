#pragma once
// Internal to the handle interface: what its source files share.
#include <functional>
#include <memory>
#include <vector>

#include "engine/access/session/api.h"

namespace tdb {

class TTdbLocalSession;
class TTdbCursor;
class TTdbRelation;

// Runs body on the session; a failure becomes the session's last error and `failure`.
// −105 for a session handle that names no session.
TdbResult RunOnSession(int sessionHdl, TdbResult failure,
                       const std::function<TdbResult(TTdbLocalSession&)>& body);
// Closes every cursor of the session (before the session or its database closes).
void CloseSessionCursors(int sessionHdl);
// Closes every statement of the session (their result cursors first).
void CloseSessionStatements(int sessionHdl);
// Gives a cursor of the session a table handle (engine error 99 when none is free).
int AddSessionCursor(int sessionHdl, std::unique_ptr<TTdbCursor> cursor);
// The column list of a relation as the handle interface reports it.
std::vector<TdbColumnInfo> RelationColumnInfos(const TTdbRelation& relation);

}  // namespace tdb
