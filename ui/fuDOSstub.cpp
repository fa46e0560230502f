/*
 * Edits the DOS stub's file offset and the e_lfanew of PEImage. The fields are filled once here,
 * and Apply writes the offset and e_lfanew back and sets Modified. Apply never reads the size
 * field.
 */
#include "fuDOSstub.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "EditorForm.h"
#include "WindowRegistry.h"
#include "controls/HexEdit.h"
#include "model/Workspace.h"

using namespace tessel;

TfmDOSstub::TfmDOSstub() : TChildWindow(QStringLiteral("DOS-заглушка")) {
  fmDOSstub = this;
  // The form calls Apply when its Apply button is used.
  form = new TEditorForm([this] { Apply(); });
  auto* top = new QFormLayout;
  edDOSSize = TEditorForm::AddHex(top, QStringLiteral("Размер DOS-заглушки"), 8, kNoUpperBound, true);
  edDOSPos = TEditorForm::AddHex(top, QStringLiteral("Файловое смещение DOS-заглушки"), 8, kNoUpperBound);

  auto* group = new QGroupBox;
  auto* groupLayout = new QFormLayout(group);
  auto* note = new QLabel(QStringLiteral("Заглушка создается стандартно, все её поля уже инициализированы кроме поля "
                                         "e_lfanew, которое необходимо ввести ниже."));
  note->setWordWrap(true);
  groupLayout->addRow(note);
  edDOSelfa_new = TEditorForm::AddHex(groupLayout, QStringLiteral("e_lfanew"), 8, kNoUpperBound);

  auto* column = new QVBoxLayout(form);
  column->addLayout(top);
  column->addWidget(group);
  column->addWidget(form->bnApply, 0, Qt::AlignRight);
  SetFixedClient(form, QSize(341, 198));

  // The values are read from PEImage once, when the window is built.
  edDOSSize->SetValue(PEImage->GetPartSize(ppDOSStub));
  edDOSPos->SetValue(PEImage->GetPartOffset(ppDOSStub));
  edDOSelfa_new->SetValue(PEImage->GetLfanew());
}

void TfmDOSstub::Apply() {
  PEImage->SetPartOffset(ppDOSStub, edDOSPos->Value());
  PEImage->SetLfanew(edDOSelfa_new->Value());
  Modified = true;
}

void TfmDOSstub::Unregister() { fmDOSstub = nullptr; }
