// Writes the example projects, each beside a copy of its object file (a
// project names its object file without a folder):
// compose-examples HELLO_OBJECT HELLO_FOLDER UNFINISHED_FOLDER GREET_OBJECT GREET_FOLDER TALLY_OBJECT TALLY_FOLDER
#include <filesystem>
#include <iostream>

#include "GreetImage.h"
#include "HelloImage.h"
#include "TallyImage.h"

namespace {

namespace fs = std::filesystem;

template <typename Compose>
void WriteProject(const std::string& objectPath, const fs::path& folder, const std::string& project, Compose compose) {
  const tessel::TCOFF object(objectPath);
  fs::create_directories(folder);
  fs::copy_file(objectPath, folder / object.FileName(), fs::copy_options::overwrite_existing);
  tessel::TPE image;
  compose(object, image);
  tessel::SaveProjectFile((folder / project).string(), object.FileName(), image);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::cerr << "usage: compose-examples HELLO_OBJECT HELLO_FOLDER UNFINISHED_FOLDER GREET_OBJECT GREET_FOLDER "
                 "TALLY_OBJECT TALLY_FOLDER\n";
    return 2;
  }
  using namespace tessel::examples;
  try {
    WriteProject(argv[1], argv[2], "hello.llp", ComposeHelloImage);
    WriteProject(argv[1], argv[3], "unfinished.llp", ComposeUnfinishedImage);
    WriteProject(argv[4], argv[5], "greet.llp", ComposeGreetImage);
    WriteProject(argv[6], argv[7], "tally.llp", ComposeTallyImage);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 2;
  }
  return 0;
}
