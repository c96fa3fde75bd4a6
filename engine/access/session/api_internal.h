#pragma once
// Internal to the handle interface: what its source files share.
#include <functional>

#include "engine/access/session/api.h"

namespace tdb {

class TTdbLocalSession;

// Runs body on the session; a failure becomes the session's last error and `failure`.
// −105 for a session handle that names no session.
TdbResult RunOnSession(int sessionHdl, TdbResult failure,
                       const std::function<TdbResult(TTdbLocalSession&)>& body);
// Closes every cursor of the session (before the session or its database closes).
void CloseSessionCursors(int sessionHdl);

}  // namespace tdb
