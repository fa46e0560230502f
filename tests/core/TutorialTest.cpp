// The tutorial page and its program agree: every value the composer types
// stands in the page's tables, field and value, in the order typed.
#include <gtest/gtest.h>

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
