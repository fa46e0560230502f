#include "Workspace.h"

#include "ProjectFile.h"
#include "model/files/FileReplace.h"

namespace tessel {

void TWorkspace::CloseProject() {
  if (observer_) observer_->OnProjectClosing();
  reader_.reset();
  image_.reset();
}

void TWorkspace::LoseProject() {
  reader_.reset();
  projectFileName_.clear();
  projectOwnership_.reset();
  noProject_ = true;
  if (observer_) observer_->OnProjectLost();
}

// The previous project goes and a default image takes its place before
// open runs; whatever open fails with leaves no project open.
template <class Step>
void TWorkspace::Replacing(Step&& open) {
  CloseProject();
  image_ = std::make_unique<TPE>();
  try {
    open();
    if (observer_) observer_->OnProjectOpened();
  } catch (...) {
    LoseProject();
    throw;
  }
}

void TWorkspace::New(const std::string& objectFile, const TProgress& progress) {
  Replacing([&] {
    CheckStorableObjectFileName(objectFile);
    reader_ = std::make_unique<TCOFF>(objectFile, progress);
    if (observer_) observer_->OnObjectFileOpened();
    // Where an untitled project would be saved or built: the current folder,
    // which choosing the object file made its folder, whatever the current
    // folder becomes later.
    projectFileName_ = AbsolutePath(UntitledProjectName);
    projectOwnership_.reset();
    noProject_ = false;
    modified_ = untitled_ = true;
  });
}

void TWorkspace::Open(const std::string& path, TFileStream& project, const TProgress& progress) {
  const std::string absolute = AbsolutePath(path);
  Replacing([&] {
    reader_ = std::make_unique<TCOFF>(ReadObjectFileName(project), progress);
    if (observer_) observer_->OnObjectFileOpened();
    ReadProjectImage(project, *image_, progress);
    projectFileName_ = absolute;
    projectOwnership_ = project.Ownership();
    noProject_ = modified_ = untitled_ = false;
  });
}

void TWorkspace::Save(const std::string& path, const TProgress& progress) {
  const std::string absolute = AbsolutePath(path);
  projectOwnership_ =
      SaveProjectFile(absolute, reader_->FileName(), *image_, {reader_->FileIds(), projectOwnership_, progress});
  projectFileName_ = absolute;
  noProject_ = modified_ = untitled_ = false;
}

std::string TWorkspace::WriteExecutable(const TProgress& progress) const {
  return tessel::WriteExecutable(*image_, projectFileName_, {reader_->FileIds(), projectOwnership_, progress});
}

void TWorkspace::Release() {
  CloseProject();
  projectFileName_.clear();
  projectOwnership_.reset();
  noProject_ = true;
  modified_ = untitled_ = false;
}

}  // namespace tessel
