// totodb: makes the Toto database and the sample league database, and checks a Toto
// database against its schema (see provision/command.cpp for the command line).
#include <iostream>
#include <string>
#include <vector>

#include "tools/totodb/provision/command.h"

int main(int argc, char** argv) {
  return toto::provision::RunCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
