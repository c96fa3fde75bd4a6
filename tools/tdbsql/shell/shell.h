#pragma once
// The tdbsql command (command line in shell_options.h).
//
// Statements run one after the other; the first failure stops the run. A result
// prints as an aligned table or as CSV (result_writer.h), results of several
// statements apart by an empty line; an INSERT, UPDATE or DELETE reports "n rows
// affected" (on standard error with --csv, so that standard output stays CSV).
// A failure prints "tdbsql: row R, column C: " and the engine's message on standard
// error: the place of a syntax error, else where the failing statement starts,
// counted in the whole input.
//
// Exit codes: 0 every statement ran; 1 the database could not be opened or made, a
// statement failed, the input could not be read or the output not written; 2 wrong
// arguments.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace toto::tdbsql {

// `args` without the program name.
int RunShell(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace toto::tdbsql
