// The tutorial page and its program agree: every value the composer types
// stands in the page's tables, field and value, in the order typed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "TutorialImage.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

std::string TutorialPage() {
  const auto bytes = ReadAll(std::string(TESSEL_HELP_DIR) + "/tutorial.html");
  return std::string(bytes.begin(), bytes.end());
}

// A table row of the page: the field's caption, then the value in code type.
std::string Row(const tessel::examples::TTypedValue& typed) {
  return "<tr><td>" + typed.field + "</td><td><code>" + typed.text + "</code></td>";
}

}  // namespace

TEST(Tutorial, ThePageTellsEveryTypedValueInTheOrderTyped) {
  TPE image;
  const auto typed = tessel::examples::ComposeTutorialImage(TCOFF(FixturePath("exit7.obj")), image);
  ASSERT_GT(typed.size(), 50u);
  const std::string page = TutorialPage();
  std::size_t at = 0;
  for (const auto& value : typed) {
    const std::size_t found = page.find(Row(value), at);
    ASSERT_NE(found, std::string::npos) << "not in the page after the previous value: " << Row(value);
    at = found + 1;
  }
}

// The object's .file record names its source alone: the same object on
// every machine, whatever folder it was built in.
TEST(Tutorial, TheObjectNamesItsSourceWithoutAFolder) {
  const TCOFF object(FixturePath("exit7.obj"));
  const auto file = object.GetSymbol(0), name = object.GetSymbol(1);
  ASSERT_TRUE(file && name);
  ASSERT_EQ(std::string(file->Name.begin(), file->Name.begin() + 5), ".file");
  ASSERT_EQ(file->NumberOfAuxSymbols, 1);
  std::array<char, sizeof(IMAGE_SYMBOL)> aux{};
  std::memcpy(aux.data(), &*name, aux.size());
  EXPECT_EQ(std::string(aux.data(), ::strnlen(aux.data(), aux.size())), "exit7.asm");
}
