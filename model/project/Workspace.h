// The one open project: its image, its object-file reader, the path of its
// project file and three flags. Only the workspace's own transitions change
// them, but for Modified, which follows the edit history; the image's
// records are changed by the edit steps of the user interface's document.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/coff/COFF.h"
#include "model/files/Progress.h"
#include "model/files/Streams.h"
#include "model/image/PEImage.h"

namespace tessel {

inline constexpr const char* ApplicationTitle = "Tessel";
// The name of a project that was never saved.
inline constexpr const char* UntitledProjectName = "Unknown.llp";

// What the windows that show a project are told, as it happens.
class TWorkspaceObserver {
 public:
  virtual ~TWorkspaceObserver() = default;
  // The project is about to go: let go of everything that shows it.
  virtual void OnProjectClosing() = 0;
  // The new project's object file is open; its image is not there yet.
  virtual void OnObjectFileOpened() = 0;
  // A new or opened project is ready.
  virtual void OnProjectOpened() = 0;
  // New or Open failed after the previous project was gone: no project is open.
  virtual void OnProjectLost() = 0;
};

class TWorkspace {
 public:
  TWorkspace() = default;
  TWorkspace(const TWorkspace&) = delete;
  TWorkspace& operator=(const TWorkspace&) = delete;

  // The image, or none before the first project. A failed New or Open
  // leaves the new image here, unusable while NoProject holds.
  const TPE* PEImage() const { return image_.get(); }
  // The same image to change: for the edit steps of the workbench's
  // document, which tell its windows, and for programs that compose an
  // image before anything shows it.
  TPE* ImageToEdit() { return image_.get(); }
  const TCOFF* COFFFile() const { return reader_.get(); }
  // Absolute; empty without a project.
  const std::string& ProjectFileName() const { return projectFileName_; }
  // No usable project: nothing may be saved, built or asked about.
  bool NoProject() const { return noProject_; }
  // The image has changes that are not in the project file.
  bool Modified() const { return modified_; }
  // Made by New and never saved: Save asks for a name.
  bool Untitled() const { return untitled_; }

  // One observer at most; none to stop telling.
  void SetObserver(TWorkspaceObserver* observer) { observer_ = observer; }

  // Replaces the open project by a new one: a default image and the object
  // file at objectFile. Its project file is "Unknown.llp" in the current
  // folder, where it would be saved or built. Fails with the reader's
  // message, or refuses a name the project file could not store; no
  // project is open then.
  void New(const std::string& objectFile, const TProgress& progress = {});
  // Replaces the open project by the one in the project file at path,
  // whose stream has been read past its magic: the object file named there
  // (in the current folder) and the image. On failure no project is open.
  void Open(const std::string& path, TFileStream& project, const TProgress& progress = {});
  // Writes the project to path and adopts it as the project's file; a
  // failure changes nothing here. A project must be open. The file, its
  // backup and the executable take the owner and mode of the project file
  // that was opened or last saved.
  void Save(const std::string& path, const TProgress& progress = {});
  // Writes the image as the executable beside the project file; its path.
  std::string WriteExecutable(const TProgress& progress = {}) const;
  // Whether the image differs from the project file, as the edit history
  // knows it; New, Open and Save set it themselves.
  void SetModified(bool modified) { modified_ = modified; }
  // Back to the state at start: no project, no image, no reader.
  void Release();

 private:
  // Tells the observer the project goes, then destroys reader and image.
  void CloseProject();
  // What a failed New or Open leaves: no reader, no project.
  void LoseProject();
  template <class Step>
  void Replacing(Step&& open);

  std::unique_ptr<TPE> image_;
  std::unique_ptr<TCOFF> reader_;
  std::string projectFileName_;
  std::optional<TFileOwnership> projectOwnership_;  // of the file opened or last saved
  bool noProject_ = true;
  bool modified_ = false;
  bool untitled_ = false;
  TWorkspaceObserver* observer_ = nullptr;
};

}  // namespace tessel
