// This program shares the output tests' helpers and their QApplication; they are
// compiled into it here, as a test folder builds only its own files.
#include "tests/output/ausgabe_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
