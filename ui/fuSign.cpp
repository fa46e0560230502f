/*
 * Edits the PE signature: its size, its file offset, and its value picked from four named
 * signatures. The constructor sets fmSign and fills the fields from PEImage. Apply, handed to the
 * editor form, writes the chosen value and the offset back and marks the project modified. The
 * size is shown but never written back.
 */
#include "fuSign.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>

#include "EditorForm.h"
#include "WindowRegistry.h"
#include "controls/HexEdit.h"
#include "model/Workspace.h"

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

TfmSign::TfmSign() : TChildWindow(QStringLiteral("Сигнатура PE-файла")) {
  fmSign = this;
  form = new TEditorForm([this] { Apply(); });
  auto* fields = new QFormLayout;
  edPESignSize = TEditorForm::AddHex(fields, QStringLiteral("Размер РЕ-сигнатуры"), 8, 255, true);
  edPESignPos = TEditorForm::AddHex(fields, QStringLiteral("Файловое смещение РЕ-сигнатуры"), 8, kNoUpperBound);
  cbPESign = new QComboBox;
  // The monospace hint lets another fixed-pitch face stand in where Courier New is not installed.
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  fixed.setPixelSize(13);
  cbPESign->setFont(fixed);
  FillPickList(cbPESign, kSignatures);
  fields->addRow(QStringLiteral("Значение"), cbPESign);

  auto* column = new QVBoxLayout(form);
  column->addLayout(fields);
  column->addWidget(form->bnApply, 0, Qt::AlignRight);
  SetFixedClient(form, QSize(318, 128));

  edPESignSize->SetValue(PEImage->GetPartSize(ppSignature));
  edPESignPos->SetValue(PEImage->GetPartOffset(ppSignature));
  ChoosePickItem(cbPESign, kSignatures, PEImage->Signature);
}

void TfmSign::Apply() {
  // With no entry chosen, Signature keeps its value, but the offset is still written.
  if (const auto chosen = ChosenPickValue(cbPESign, kSignatures)) PEImage->Signature = *chosen;
  PEImage->SetPartOffset(ppSignature, edPESignPos->Value());
  Modified = true;
}

void TfmSign::Unregister() { fmSign = nullptr; }
