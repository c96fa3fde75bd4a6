#pragma once
// The two run-time table passwords: one protects the Toto database's table `Wahl`,
// the other the league database's table `Mannschaft`. Both are assembled from two
// short pieces and a few constants, here and nowhere else; neither is stored whole.
#include <string>

namespace toto::provision {

// The password of `Wahl`: the first piece twice, joined by two one-character constants.
std::u16string WahlPassword();
// The password of `Mannschaft`: the second piece followed by two three-character
// constants (the program appends them in two steps while it opens its database).
std::u16string MannschaftPassword();

}  // namespace toto::provision
