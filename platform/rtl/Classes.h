// Streams and string lists with the toolkit's semantics.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace platform {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream with 64-bit positions. Read and Write move as many bytes as
// they can and return the count; ReadBuffer and WriteBuffer raise on a short move.
class TStream {
public:
    virtual ~TStream() = default;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);
    // Bytes between the position and the end (never negative).
    int64_t Remaining();

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteString(std::string_view bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }
    // Copies count bytes from source (0: the whole source from its start).
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over a growing block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t newSize) override;

    void Clear() { data_.clear(); pos_ = 0; }
    const uint8_t* Memory() const { return data_.data(); }
    uint8_t* Memory() { return data_.data(); }
    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::string AsString() const { return std::string(data_.begin(), data_.end()); }

    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::string& path);
    void SaveToStream(TStream& target) const;
    // Rewrites the file through a temporary file and a rename.
    void SaveToFile(const std::string& path) const;

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

enum class TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

// A stream over a file, opened for reading, for reading and writing, or created anew.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& path, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    const std::string& FileName() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// An ordered list of 8-bit strings. Text splits on CR LF, LF or CR and joins
// each line followed by CR LF.
class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines) : items_(lines) {}

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
    std::string& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
    const std::string& Strings(int i) const { return (*this)[i]; }

    int Add(std::string s) { items_.push_back(std::move(s)); return Count() - 1; }
    void Insert(int index, std::string s);
    void Delete(int index);
    void Clear() { items_.clear(); }
    // Case-sensitive, byte for byte; -1 when absent.
    int IndexOf(std::string_view s) const;

    std::string Text() const;
    void SetText(std::string_view text);
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    // Raises EFOpenError when the file cannot be read.
    void LoadFromFile(const std::string& path);
    // Rewrites the file through a temporary file and a rename; raises EFCreateError.
    void SaveToFile(const std::string& path) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const TStringList& o) const { return items_ == o.items_; }

private:
    std::vector<std::string> items_;
};

// Splits bytes into lines on CR LF, LF or CR (the toolkit's rule); a last line
// without a terminator counts, an empty tail does not.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace platform
