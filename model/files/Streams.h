// Binary streams for project files, backups and executables: whole-count
// reads and writes that fail with the run-time's texts, and a count of the
// bytes still ahead so that sizes read from a file can be checked before
// anything is allocated for them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Progress.h"

struct stat;  // <sys/stat.h>

namespace tessel {

class TFileStream;

class TStream {
 public:
  virtual ~TStream() = default;
  // Up to n bytes; fewer only at the end of the stream.
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;
  // All n bytes, or "Stream write error".
  virtual void Write(const void* buffer, std::size_t n) = 0;
  virtual void Seek(std::uint64_t position) = 0;
  virtual std::uint64_t Position() const = 0;
  virtual std::uint64_t Size() const = 0;

  // n bytes of source from offset on, written here as Write would: read
  // through a buffer, unless the stream can do better.
  virtual void CopyFrom(const TFileStream& source, std::uint64_t offset, std::uint64_t n);

  std::uint64_t Remaining() const;
  // Exactly n bytes, or "Stream read error".
  void ReadBuffer(void* buffer, std::size_t n);
};

// Which file on disk a path or an open file is: equal for two names of one file.
struct TFileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const TFileId&) const = default;
};

// The file that a status from stat, lstat or fstat describes.
TFileId FileIdOf(const struct stat& status);
// The file that path names, symbolic links followed; none when there is none.
std::optional<TFileId> FileIdOf(const std::string& path);

// Which file, whose it is and who may do what with it: what a file written
// for a project takes from the project.
struct TFileOwnership {
  TFileId file;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // the permission bits alone (at most 0777)
};

TFileOwnership OwnershipOf(const struct stat& status);

enum class TFileMode {
  OpenExclusive,  // read and write, no other user of the file (advisory lock)
  OpenRead,       // read only, shared with other readers
  Rewrite,        // an existing file written over in place, alone; never through a link
};

// Every open checks that the file is a regular one before anything can
// block on it: a FIFO, a device or a folder is refused at once.
class TFileStream final : public TStream {
 public:
  // Fails with "Cannot open file %s" (Rewrite: "Cannot create file %s"),
  // followed by the cause.
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // A new file in the folder of path, to take path's place once written,
  // with the given permissions before the umask: a file with no name
  // where the file system makes one, so that a killed process leaves
  // nothing behind; else one under a temporary name of path that no file
  // had (never through a link). Either is locked while it is open, which
  // tells a live one from one left by a killed process. "Cannot create
  // file <shown>" and the cause when none can be made there. Its write
  // errors name shown.
  static std::unique_ptr<TFileStream> CreateTemporaryBeside(const std::string& path, unsigned permissions,
                                                            const std::string& shown);
  // Gives a file from CreateTemporaryBeside a temporary name of its path,
  // when it has none yet: the last step before it is renamed into place.
  void GiveTemporaryName(const std::string& shown);
  // Removes the temporaries of path that killed processes left: files
  // under a temporary name of path, the user's own, that nobody holds open.
  static void RemoveLeftTemporaries(const std::string& path);

  std::size_t Read(void* buffer, std::size_t n) override;
  void Write(const void* buffer, std::size_t n) override;
  // In the kernel, file to file, where it offers that (copy_file_range) and
  // both sides lie alike within a block; else through a buffer. For a file
  // that is to be flushed: each piece starts going to disk once copied.
  // A source that ends too early was cut short by another program.
  void CopyFrom(const TFileStream& source, std::uint64_t offset, std::uint64_t n) override;
  void Seek(std::uint64_t position) override { position_ = position; }
  std::uint64_t Position() const override { return position_; }
  std::uint64_t Size() const override;

  // Up to n bytes from offset on, whatever the position; fewer only at the end.
  std::size_t ReadAt(void* buffer, std::size_t n, std::uint64_t offset) const;

  // Empty for a file with no name.
  const std::string& Path() const { return path_; }
  // The name that messages give the file.
  const std::string& Shown() const { return shown_; }
  // The system's handle of the open file, for mapping it.
  int Handle() const { return fd_; }
  TFileId Id() const;
  TFileOwnership Ownership() const;
  // Ends the file at the current position: what an in-place rewrite leaves
  // of a longer old content. These and the writes fail with "Stream write
  // error", the file's name and the cause.
  void Truncate();
  // Makes the written bytes durable before the file replaces another one.
  void Flush();
  // Gives the file the permission bits of ownership and, where the system
  // allows, its owner and group.
  void TakeOwnership(const TFileOwnership& ownership);

 private:
  TFileStream(int fd, std::string path, std::string shown, std::string replaces = {})
      : fd_(fd), path_(std::move(path)), shown_(std::move(shown)), replaces_(std::move(replaces)) {}
  static std::unique_ptr<TFileStream> CreateNamedBeside(const std::string& path, unsigned permissions,
                                                        const std::string& shown);

  int fd_ = -1;
  std::string path_;
  std::string shown_;     // the name messages give it
  std::string replaces_;  // the path a temporary is to take the place of
  std::uint64_t position_ = 0;
};

class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(void* buffer, std::size_t n) override;
  void Write(const void* buffer, std::size_t n) override;
  void Seek(std::uint64_t position) override { position_ = position; }
  std::uint64_t Position() const override { return position_; }
  std::uint64_t Size() const override { return bytes_.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// Another stream, read and written in pieces so that long transfers can
// report how far they have got: done counts the bytes passed through, of
// the total that the whole work will pass.
class TProgressStream final : public TStream {
 public:
  TProgressStream(TStream& inner, std::uint64_t total, TProgress progress)
      : inner_(inner), total_(total), progress_(std::move(progress)) {}

  std::size_t Read(void* buffer, std::size_t n) override;
  void Write(const void* buffer, std::size_t n) override;
  void CopyFrom(const TFileStream& source, std::uint64_t offset, std::uint64_t n) override;
  void Seek(std::uint64_t position) override { inner_.Seek(position); }
  std::uint64_t Position() const override { return inner_.Position(); }
  std::uint64_t Size() const override { return inner_.Size(); }

 private:
  void Passed(std::uint64_t count);

  TStream& inner_;
  std::uint64_t total_;
  TProgress progress_;
  std::uint64_t done_ = 0;
};

}  // namespace tessel
