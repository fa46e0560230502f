/*
 * Edits the image's signature by choosing one of four named values. Load selects the entry whose
 * value equals the image's signature. Store writes the chosen value into the headers that
 * ApplyHeaders gives it, and writes nothing when no entry is chosen. The list uses a fixed-pitch
 * font so the padded names line up their values.
 */
#include "fuSign.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/controls/FixedPitchFont.h"
#include "ui/controls/HexEdit.h"

using namespace tessel;

namespace {

// 25 characters each: the values line up in a fixed-pitch font.
constexpr TPickItem kSignatures[] = {
    {"DOS_SIGNATURE       5A4Dh", 0x00005A4D},
    {"OS2_SIGNATURE       454Eh", 0x0000454E},
    {"VXD_SIGNATURE       454Ch", 0x0000454C},
    {"NT_SIGNATURE    00004550h", 0x00004550},
};

}  // namespace

TfmSign::TfmSign(TProjectDocument& document, TDialogs& dialogs)
    : TEditorWindow(document, dialogs, ppSignature, QStringLiteral("Сигнатура PE-файла"),
                    WindowItem::Target{WindowItem::Kind::Signature}) {
  sizeEdit = form->AddPartSize(QStringLiteral("Размер РЕ-сигнатуры"), 8, 255);
  offsetEdit = form->AddPartOffset(QStringLiteral("Файловое смещение РЕ-сигнатуры"));
  signatureBox = new QComboBox;
  QFont fixed = FixedPitchFont();
  fixed.setPixelSize(13);
  signatureBox->setFont(fixed);
  FillPickList(signatureBox, kSignatures);
  // Across the window: the list is wider than the field column, and its short label leaves room.
  auto* value = new QHBoxLayout;
  value->addWidget(new QLabel(QStringLiteral("Значение")));
  value->addWidget(signatureBox, 1);
  // A row given only a layout spans the whole form, so the label and list share the full width.
  form->Rows()->addRow(value);
  Open(QSize(318, 128));
}

void TfmSign::Load() { ChoosePickItem(signatureBox, kSignatures, document_.Image().GetSignature()); }

void TfmSign::Store() {
  ApplyHeaders([this](TFixedHeaders& headers) {
    if (const auto chosen = ChosenPickValue(signatureBox, kSignatures)) headers.signature = *chosen;
  });
}
