// Byte-order helpers and the bounded reader that every reader of file or network data goes
// through. Fields are big-endian unless a format says otherwise; the little-endian forms serve the
// formats that are (PCX, BMP, FLIC, the built-in fonts, run-length images).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Loads and stores at p. The caller has checked that the bytes lie inside its buffer.
inline uint16_t bytes_be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline uint32_t bytes_be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

inline uint16_t bytes_le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t bytes_le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline void bytes_put_be16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline void bytes_put_be32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

inline void bytes_put_le16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void bytes_put_le32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Reads fields in order from one buffer it does not own, never past `size`. A read that would
// run past the end reads nothing, gives 0 and leaves the reader failed for good, so a parser can
// read a group of fields and check ok() once. Positions count from the start of the buffer; a
// reader may start part-way into it (a chunk inside a file) and end before the buffer does.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size, size_t pos = 0) : data_(data), size_(size), pos_(pos), ok_(pos <= size)
    {
    }

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    // True when n more bytes can be read (never after a failure).
    bool has(size_t n) const { return ok_ && n <= size_ - pos_; }

    uint8_t u8() { return has(1) ? data_[pos_++] : fail0<uint8_t>(); }
    int8_t s8() { return static_cast<int8_t>(u8()); }
    uint16_t be16() { return has(2) ? bytes_be16(advance(2)) : fail0<uint16_t>(); }
    uint32_t be32() { return has(4) ? bytes_be32(advance(4)) : fail0<uint32_t>(); }
    uint16_t le16() { return has(2) ? bytes_le16(advance(2)) : fail0<uint16_t>(); }
    uint32_t le32() { return has(4) ? bytes_le32(advance(4)) : fail0<uint32_t>(); }
    float beFloat()
    {
        const uint32_t bits = be32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The next n bytes in place, or null (and failed) when fewer are left.
    const uint8_t* bytes(size_t n) { return has(n) ? advance(n) : fail0<const uint8_t*>(); }
    bool read(void* out, size_t n)
    {
        if (!has(n)) {
            ok_ = false;
            return false;
        }
        if (n > 0) {
            std::memcpy(out, data_ + pos_, n);
        }
        pos_ += n;
        return true;
    }
    bool skip(size_t n)
    {
        if (!has(n)) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }
    // Moves to an absolute position inside the buffer; past the end fails.
    bool seek(size_t pos)
    {
        if (!ok_ || pos > size_) {
            ok_ = false;
            return false;
        }
        pos_ = pos;
        return true;
    }

private:
    const uint8_t* advance(size_t n)
    {
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    template <typename T>
    T fail0()
    {
        ok_ = false;
        return T{};
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};
