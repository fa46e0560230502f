// Writes the example projects from the assembled object file:
// compose-examples OBJECT HELLO_FOLDER UNFINISHED_FOLDER
#include <iostream>

#include "HelloImage.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: compose-examples OBJECT HELLO_FOLDER UNFINISHED_FOLDER\n";
    return 2;
  }
  try {
    tessel::examples::WriteExampleProjects(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 2;
  }
  return 0;
}
