#pragma once
// The shell's "open" verb: a file with the program the desktop associates with it, a
// web address with the browser. Tests replace the opener to see what was asked for
// without starting anything.
#include <QString>
#include <functional>

namespace toto::app {

// Returns whether the desktop accepted the request.
using TShellOpener = std::function<bool(const QString& target)>;
void SetShellOpener(TShellOpener opener);  // nullptr: QDesktopServices

bool ShellOpenFile(const QString& path);
bool ShellOpenAddress(const QString& address);

}  // namespace toto::app
