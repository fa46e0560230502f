// The find dialog: what to look for (hex bytes with ?? for any byte, or a
// text in Windows-1251 or UTF-16LE, either case of a letter if asked), the
// commands to find the next, the previous or every place, and the list of
// every place found. Whoever owns it does the searching.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "model/search/ByteSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class THitsModel;

class TFindDialog : public QDialog {
  Q_OBJECT

 public:
  // One line of the list: the section's number and name, the offset, and
  // the RVA and VA where the section has addresses.
  struct THitLine {
    tessel::TSearchHit hit;
    QString sectionName;
    std::optional<std::uint64_t> rva, va;
  };

  explicit TFindDialog(QWidget* parent = nullptr);
  ~TFindDialog() override;

  // The pattern as typed; none, with the reason shown, when it is no pattern.
  std::optional<tessel::TBytePattern> Pattern();
  void ShowMessage(const QString& text);
  // The lines of a find-all; more than were listed when the list is cut short.
  void ShowHits(std::vector<THitLine> lines, std::uint64_t found);

  QLineEdit* patternEdit;
  QRadioButton* hexChoice;
  QRadioButton* cp1251Choice;
  QRadioButton* utf16Choice;
  QCheckBox* ignoreCaseCheck;
  QPushButton* nextButton;
  QPushButton* previousButton;
  QPushButton* allButton;
  QLabel* messageLabel;
  QTreeView* hitsView;

  // Every place is listed up to this many; the count names them all.
  static constexpr std::size_t kMostListed = 100000;

 signals:
  void NextRequested();
  void PreviousRequested();
  void AllRequested();
  void HitChosen(tessel::TSearchHit hit);

 private:
  void KindChosen();

  THitsModel* hits_;
};
