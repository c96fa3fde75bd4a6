// The window tests of the program share one fixture (offscreen application, recorded
// message boxes, a program started on a provisioned database); this program builds it
// from its one source.
#include "tests/app/program_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
