// Binary streams for project files, backups and executables: whole-count
// reads and writes that fail with the run-time's texts, and a count of the
// bytes still ahead so that sizes read from a file can be checked before
// anything is allocated for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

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

  std::uint64_t Remaining() const;
  // Exactly n bytes, or "Stream read error".
  void ReadBuffer(void* buffer, std::size_t n);
};

enum class TFileMode {
  OpenExclusive,  // read and write, no other user of the file (advisory lock)
  OpenRead,       // read only, shared with other readers
  Create,         // created anew or truncated, write only
};

class TFileStream final : public TStream {
 public:
  // Fails with "Cannot open file %s" or "Cannot create file %s".
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t n) override;
  void Write(const void* buffer, std::size_t n) override;
  void Seek(std::uint64_t position) override { position_ = position; }
  std::uint64_t Position() const override { return position_; }
  std::uint64_t Size() const override;
  // Makes the written bytes durable before the file replaces another one.
  void Flush();

 private:
  int fd_ = -1;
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

}  // namespace tessel
