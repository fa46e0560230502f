// The section builder on a 256 MiB section against a 4 KiB one: opening it
// and jumping to the last row, the memory it adds, filling the whole
// section against memset, and the time to paint one page of rows.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <cstring>
#include <fstream>

#include "BenchSupport.h"
#include "model/PEProject.h"
#include "ui/SectionGrid.h"
#include "ui/fuMain.h"
#include "ui/controls/HexEdit.h"
#include "ui/fuSection.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr std::uint32_t kSmall = 4 << 10, kLarge = 256u << 20;

// Opens the builder of a section and jumps to its last byte, painted.
double OpenAndJumpToTheEnd(int section) {
  return BestSeconds(5, [section] {
    auto* builder = new TfmSecBuilder(section);
    fmMain->ShowChildWindow(builder);
    const std::int64_t last = PEImage->GetSectionHeader(section).SizeOfRawData - 1;
    builder->Grid->SelectCell(static_cast<int>(last % 16) + 1, static_cast<int>(last / 16));
    builder->Grid->viewport()->repaint();
    builder->close();
    QApplication::processEvents();
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetUpApplication();
  Scratch scratch;
  {
    IMAGE_FILE_HEADER header{};
    header.Machine = IMAGE_FILE_MACHINE_I386;
    std::ofstream(scratch / "empty.obj", std::ios::binary).write(reinterpret_cast<const char*>(&header), sizeof header);
  }
  COFFFile = std::make_unique<TCOFF>(scratch / "empty.obj");
  PEImage = std::make_unique<TPE>();
  PEImage->SetSectionCount(2);
  PEImage->SetSectionDataSize(0, kSmall);
  PEImage->SetSectionDataSize(1, kLarge);
  std::memset(PEImage->GetSectionData(1).data(), 0x11, kLarge);  // resident before we measure
  NoProject = false;
  TfmMain window;
  window.resize(1024, 768);
  window.show();
  QApplication::processEvents();

  const double small = OpenAndJumpToTheEnd(0);
  const double large = OpenAndJumpToTheEnd(1);
  const std::uint64_t before = ResidentBytes();
  auto* builder = new TfmSecBuilder(1);
  fmMain->ShowChildWindow(builder);
  builder->Grid->SelectCell(16, static_cast<int>(kLarge / 16 - 1));
  builder->Grid->viewport()->repaint();
  const double addedMiB = (double(ResidentBytes()) - double(before)) / (1 << 20);

  builder->chkTempAll->click();
  builder->edTemplate->SetValue(0x33);
  const auto section = PEImage->GetSectionData(1);
  const double fill = BestSeconds(5, [&] { builder->Button3->click(); });
  if (section.front() != 0x33 || section.back() != 0x33) {
    std::fprintf(stderr, "the fill did not cover the section\n");
    return 1;
  }
  const double memsetTime = BestSeconds(5, [&] { std::memset(section.data(), 0x22, section.size()); });

  const int rows = builder->Grid->viewport()->height() / 18;
  const double page = BestSeconds(20, [&] { builder->Grid->viewport()->repaint(); });

  std::printf("open and jump to the last row: 4 KiB %.2f ms, 256 MiB %.2f ms\n", small * 1e3, large * 1e3);
  std::printf("fill 256 MiB: builder %.1f ms, memset %.1f ms; one page of %d rows painted in %.2f ms\n", fill * 1e3,
              memsetTime * 1e3, rows, page * 1e3);
  Report("open+jump 256 MiB / open+jump 4 KiB", large / small, 2.0);
  Report("memory the open builder adds, MiB", addedMiB, 4.0);
  Report("fill whole section / memset", fill / memsetTime, 3.0);
  Report("paint one page / one frame at 60 Hz", page / (1.0 / 60), 0.5);
  builder->close();
  QApplication::processEvents();
  NoProject = true;
  return ExitStatus();
}
