// Which child windows are open, kept by the windows themselves so that the
// navigation panel reuses a window instead of opening a second one.
#pragma once

#include <QPointer>
#include <vector>

class TfmCOFF;
class TfmDOSstub;
class TfmSign;
class TfmFH;
class TfmOH;

// Section indexes with an open window. It covers every section a file can
// have (up to 65535), so no section ever gets a second window.
class TIndexSet {
 public:
  void Include(int index) {
    if (InRange(index)) bits_[index] = true;
  }
  void Exclude(int index) {
    if (InRange(index)) bits_[index] = false;
  }
  bool Contains(int index) const { return InRange(index) && bits_[index]; }

 private:
  static bool InRange(int index) { return index >= 0 && index < kSize; }
  static constexpr int kSize = 65536;
  std::vector<bool> bits_ = std::vector<bool>(kSize);
};

inline QPointer<TfmCOFF> fmCOFF;
inline QPointer<TfmDOSstub> fmDOSstub;
inline QPointer<TfmSign> fmSign;
inline QPointer<TfmFH> fmFH;
inline QPointer<TfmOH> fmOH;

inline TIndexSet DumpWindows;
inline TIndexSet SecHdrWindows;
inline TIndexSet SecBuilderWindows;
