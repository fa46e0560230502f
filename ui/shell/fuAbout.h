// The About box: the program's picture, name, version and copyright.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

class TfmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfmAbout(QWidget* parent = nullptr);
  ~TfmAbout() override;

  QLabel* nameLabel;
  QLabel* versionLabel;
  QLabel* copyrightLabel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CentreOnOwner();
};

inline QPointer<TfmAbout> fmAbout;
