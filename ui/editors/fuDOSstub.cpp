/*
 * Editor window for the DOS stub. It shows the stub part's size and file offset and a note, and
 * edits e_lfanew alone. Load reads e_lfanew from the image, and Store records it as one headers
 * step of the document's history.
 */
#include "fuDOSstub.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

#include "ui/controls/HexEdit.h"

using namespace tessel;

TfmDOSstub::TfmDOSstub(TProjectDocument& document, TDialogs& dialogs)
    : TEditorWindow(document, dialogs, ppDOSStub, QStringLiteral("DOS-заглушка"),
                    WindowItem::Target{WindowItem::Kind::DOSStub}) {
  sizeEdit = form->AddPartSize(QStringLiteral("Размер DOS-заглушки"), 8, kNoUpperBound);
  offsetEdit = form->AddPartOffset(QStringLiteral("Файловое смещение DOS-заглушки"));
  auto* note = new QLabel(QStringLiteral("Заглушка создается стандартно, все её поля уже инициализированы кроме поля "
                                         "e_lfanew, которое необходимо ввести ниже."));
  note->setWordWrap(true);
  auto* group = new QFormLayout(form->Group());
  group->addRow(note);
  lfanewEdit = TEditorForm::AddDword(group, QStringLiteral("e_lfanew"));
  Open(QSize(341, 198));
}

void TfmDOSstub::Load() { lfanewEdit->SetValue(document_.Image().GetLfanew()); }

void TfmDOSstub::Store() {
  // Only dosStub's e_lfanew is changed in the copied headers. No section count is given, so the
  // sections stay as they are.
  ApplyHeaders([this](TFixedHeaders& headers) { SetLfanew(headers.dosStub, lfanewEdit->Value()); });
}
