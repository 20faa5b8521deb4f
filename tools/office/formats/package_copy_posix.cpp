/*
 * Copies a zip package entry by entry, in the order of its central directory, running chosen parts
 * through a filter. Copy finds the directory and passes each of its entries to CopyEntry, which
 * either copies the part's bytes as they are or has WriteFiltered inflate, filter and deflate
 * them. The input is read by position, while the output is written strictly from start to end. For
 * that reason written_ always tells where the next part will stand, and the new central directory,
 * gathered in memory meanwhile, is written last.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "formats/package_copy.h"
#include "util/system_error.h"

namespace office {
namespace {

// The fixed sizes of the three zip records, without the names, extra fields and comments that
// follow them.
constexpr std::size_t kLocalHeader = 30, kCentralHeader = 46, kEndRecord = 22;
// More than the central directory of any real deck (about 100 bytes an entry).
constexpr std::uint32_t kMostCentralDirectory = 64u << 20;

// Zip numbers are little-endian: the bytes 0x50 0x4B read as 0x4B50. Reading byte by byte also
// works at odd addresses and on any processor.
std::uint32_t Read16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t Read32(const unsigned char* p) { return Read16(p) | Read16(p + 2) << 16; }
void Put16(std::string* s, std::uint32_t v) {
  *s += char(v & 0xFF);
  *s += char((v >> 8) & 0xFF);
}
void Put32(std::string* s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

class PackageCopier {
 public:
  PackageCopier(int in, int out) : in_(in), out_(out) {}

  bool Copy(const std::function<PartFilter(const std::string&)>& filterFor, std::string* error);

 private:
  // Fills `data` with exactly `size` bytes or fails; reaching the end of the file early is a
  // failure too. pread may return less than was asked for, hence the loop.
  bool ReadAt(std::uint64_t at, std::size_t size, std::string* data) {
    data->resize(size);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = pread(in_, &(*data)[done], size - done, off_t(at + done));
      if (got <= 0) return false;
      done += std::size_t(got);
    }
    return true;
  }
  bool Write(const std::string& data) { return Write(data.data(), data.size()); }
  bool Write(const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
      const ssize_t put = write(out_, data + done, size - done);
      if (put <= 0) return false;
      done += std::size_t(put);
    }
    // Counted only after the whole piece is out. The offsets in the new central directory are
    // taken from this sum, so all output has to go through Write.
    written_ += size;
    return true;
  }
  // Goes through a buffer of at most 64 KiB, so that the size of a part does not matter to memory.
  bool CopyRange(std::uint64_t at, std::uint64_t size) {
    std::string chunk;
    for (std::uint64_t done = 0; done < size;) {
      const std::size_t piece = std::size_t(std::min<std::uint64_t>(size - done, 1 << 16));
      if (!ReadAt(at + done, piece, &chunk) || !Write(chunk)) return false;
      done += piece;
    }
    return true;
  }
  bool FindCentralDirectory(std::uint32_t* offset, std::uint32_t* size, std::uint32_t* entries,
                            std::string* error);
  bool CopyEntry(const unsigned char* central, const std::string& name, const PartFilter& filter,
                 std::string* centralOut, std::string* error);
  // A filtered part: its local header and content written, its central directory `entry` made to match.
  bool WriteFiltered(const unsigned char* central, const std::string& name, std::uint64_t dataAt,
                     const PartFilter& filter, std::string* entry, std::string* error);
  bool FilterEntry(const unsigned char* central, std::uint64_t dataAt, const PartFilter& filter, FILE* into,
                   std::uint32_t* crc, std::uint32_t* size);

  int in_, out_;
  std::uint64_t written_ = 0;
};

bool PackageCopier::FindCentralDirectory(std::uint32_t* offset, std::uint32_t* size, std::uint32_t* entries,
                                         std::string* error) {
  struct stat info;
  if (fstat(in_, &info) != 0) return *error = CallFailed("fstat"), false;
  const std::uint64_t length = std::uint64_t(info.st_size);
  // The end record is 22 bytes followed by a comment of at most 0xFFFF, so it must begin within
  // this tail.
  const std::uint64_t tail = std::min<std::uint64_t>(length, kEndRecord + 0xFFFF);
  std::string end;
  if (tail < kEndRecord || !ReadAt(length - tail, std::size_t(tail), &end))
    return *error = "it is no zip package", false;
  // Searches backwards from the last place where a whole record fits. The 1 is added because the
  // condition subtracts before the body runs: with a tail of exactly 22 bytes, `at` starts as 1
  // and place 0 is tried.
  for (std::size_t at = end.size() - kEndRecord + 1; at-- > 0;) {
    const auto* p = reinterpret_cast<const unsigned char*>(end.data()) + at;
    if (Read32(p) != 0x06054b50) continue;
    *entries = Read16(p + 10);
    *size = Read32(p + 12);
    *offset = Read32(p + 16);
    // Fields filled with ones say that the real value stands in a 64-bit record. The limit on the
    // size also bounds what Copy reads into memory.
    if (*entries == 0xFFFF || *offset == 0xFFFFFFFF || *size > kMostCentralDirectory)
      return *error = "it is a zip package in the 64-bit format", false;
    return true;
  }
  return *error = "it is no zip package", false;
}

// Writes the filtered part, deflated, to `into`, and reports the CRC and size of the filtered
// bytes before deflating, which is what the zip headers record.
bool PackageCopier::FilterEntry(const unsigned char* central, std::uint64_t dataAt, const PartFilter& filter,
                                FILE* into, std::uint32_t* crc, std::uint32_t* size) {
  const std::uint32_t method = Read16(central + 10), packed = Read32(central + 20);
  z_stream z{};
  // Negative window bits select raw deflate data without a zlib header, the form used inside a
  // zip.
  if (method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  // Holds null for a stored part, so that inflateEnd runs only where inflateInit2 did.
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(method == 8 ? &z : nullptr, inflateEnd);
  std::string chunk, out;
  std::vector<char> plain(1 << 16);
  *crc = std::uint32_t(crc32(0, nullptr, 0));
  *size = 0;
  // What goes into the copy is deflated again: a part that inflates to gigabytes of repetition takes
  // no more room in the copy than in the deck.
  z_stream d{};
  if (deflateInit2(&d, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  std::unique_ptr<z_stream, int (*)(z_stream*)> endDeflate(&d, deflateEnd);
  std::vector<char> packedOut(1 << 16);
  auto emit = [&](const std::string& text, int flush = Z_NO_FLUSH) {
    // Compared by subtraction, as adding to the 32-bit size could wrap round.
    if (text.size() > 0xFFFFFFFFu - *size) return false;  // larger than a zip part without 64-bit sizes
    *crc = std::uint32_t(crc32(*crc, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    *size += std::uint32_t(text.size());
    d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    d.avail_in = uInt(text.size());
    int status = Z_OK;
    do {
      d.next_out = reinterpret_cast<Bytef*>(packedOut.data());
      d.avail_out = uInt(packedOut.size());
      status = deflate(&d, flush);
      const std::size_t made = packedOut.size() - d.avail_out;
      if (status == Z_STREAM_ERROR || std::fwrite(packedOut.data(), 1, made, into) != made) return false;
    } while (d.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    return true;
  };
  bool ended = false;
  for (std::uint32_t done = 0; done < packed && !ended;) {
    const std::size_t piece = std::min<std::size_t>(packed - done, 1 << 16);
    if (!ReadAt(dataAt + done, piece, &chunk)) return false;
    done += std::uint32_t(piece);
    // Method 0 is a stored part, whose bytes go to the filter as they were read.
    if (method == 0) {
      out.clear();
      if (!filter.pass(chunk.data(), chunk.size(), &out) || !emit(out)) return false;
      continue;
    }
    z.next_in = reinterpret_cast<Bytef*>(&chunk[0]);
    z.avail_in = uInt(chunk.size());
    while (z.avail_in > 0 && !ended) {
      z.next_out = reinterpret_cast<Bytef*>(plain.data());
      z.avail_out = uInt(plain.size());
      const int status = inflate(&z, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) return false;
      ended = status == Z_STREAM_END;
      out.clear();
      // The buffer is reused, so only the bytes that this call to inflate produced are passed on:
      // its size less the room left.
      if (!filter.pass(plain.data(), plain.size() - z.avail_out, &out) || !emit(out)) return false;
    }
  }
  out.clear();
  filter.finish(&out);
  // The last call is needed even where the filter adds nothing, because it closes the deflate
  // stream. A deflated part whose own end was not reached is refused as cut short.
  return emit(out, Z_FINISH) && (method == 0 || ended);
}

bool PackageCopier::WriteFiltered(const unsigned char* central, const std::string& name, std::uint64_t dataAt,
                                  const PartFilter& filter, std::string* entryOut, std::string* error) {
  const std::uint32_t flags = Read16(central + 8), method = Read16(central + 10);
  std::string& entry = *entryOut;
  if ((flags & 1) || (method != 0 && method != 8))
    return *error = "the part \"" + name + "\" is encrypted or compressed in an unknown way", false;
  // The local header comes before the data but holds its CRC and sizes, which are known only after
  // filtering. The content therefore waits in a temporary file, which is gone once closed.
  std::unique_ptr<FILE, int (*)(FILE*)> part(std::tmpfile(), std::fclose);
  std::uint32_t crc = 0, size = 0;
  if (!part || !FilterEntry(central, dataAt, filter, part.get(), &crc, &size))
    return *error = "the part \"" + name + "\" cannot be read", false;
  std::string header;
  Put32(&header, 0x04034b50);
  Put16(&header, 20);
  // Dropping the other flags includes the one that announces a data descriptor; none is written
  // here, as the header already has the sizes.
  Put16(&header, flags & 0x800);                                  // only the flag that says the name is UTF-8
  Put16(&header, 8);                                              // deflated
  header.append(reinterpret_cast<const char*>(central) + 12, 4);  // time and date
  // The position after the last write is the deflated size.
  const long packedSize = std::ftell(part.get());
  if (packedSize < 0 || std::uint64_t(packedSize) > 0xFFFFFFFFu)
    return *error = "the part \"" + name + "\" is too large", false;
  for (std::uint32_t v : {crc, std::uint32_t(packedSize), size}) Put32(&header, v);
  Put16(&header, std::uint32_t(name.size()));
  Put16(&header, 0);
  header += name;
  std::rewind(part.get());
  if (!Write(header)) return *error = CallFailed("write"), false;
  std::vector<char> chunk(1 << 16);
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), part.get())) > 0;)
    if (!Write(chunk.data(), got)) return *error = CallFailed("write"), false;
  // Cuts off the old extra field and comment. The fields not replaced below, such as the time and
  // the attributes, stay as they were.
  entry = entry.substr(0, kCentralHeader) + name;
  std::string fields;
  Put16(&fields, flags & 0x800);
  Put16(&fields, 8);
  // Replaces the flags and the method at 8; the CRC and both sizes follow at 16. They must agree
  // with the local header written above.
  entry.replace(8, 4, fields);
  fields.clear();
  for (std::uint32_t v : {crc, std::uint32_t(packedSize), size}) Put32(&fields, v);
  entry.replace(16, 12, fields);
  entry.replace(30, 4, std::string(4, '\0'));  // no extra field, no comment

  return true;
}

bool PackageCopier::CopyEntry(const unsigned char* central, const std::string& name, const PartFilter& filter,
                              std::string* centralOut, std::string* error) {
  const std::uint32_t flags = Read16(central + 8), packed = Read32(central + 20),
                      extra = Read16(central + 30), comment = Read16(central + 32),
                      localAt = Read32(central + 42);
  std::string local;
  if (!ReadAt(localAt, kLocalHeader, &local) ||
      Read32(reinterpret_cast<const unsigned char*>(local.data())) != 0x04034b50)
    return *error = "the part \"" + name + "\" is damaged", false;
  const auto* l = reinterpret_cast<const unsigned char*>(local.data());
  // The lengths of the name and the extra field are taken from the local header, as its extra
  // field may differ in length from the one in the central directory.
  const std::uint64_t dataAt = localAt + kLocalHeader + Read16(l + 26) + Read16(l + 28);
  // Must be taken before anything of this part is written, since it is where the part will begin.
  const std::uint32_t newAt = std::uint32_t(written_);
  std::string entry(reinterpret_cast<const char*>(central), kCentralHeader + name.size() + extra + comment);
  if (!filter.pass) {
    // Header, name, extra field and data in one range. With localAt 1000, a name of 8 bytes, no
    // extra field and 500 packed bytes, dataAt is 1038 and the size 538; a data descriptor with
    // its signature makes it 554.
    std::uint64_t size = dataAt - localAt + packed;
    if (flags & 8) {  // a data descriptor follows, with or without its signature
      std::string signature;
      size += ReadAt(dataAt + packed, 4, &signature) &&
                      Read32(reinterpret_cast<const unsigned char*>(signature.data())) == 0x08074b50
                  ? 16
                  : 12;
    }
    if (!CopyRange(localAt, size)) return *error = CallFailed("write"), false;
  } else if (!WriteFiltered(central, name, dataAt, filter, &entry, error)) {
    return false;
  }
  std::string offset;
  Put32(&offset, newAt);
  // The offset of the local header is the one field that changes for a part copied as it was,
  // because parts before it may have grown or shrunk.
  entry.replace(42, 4, offset);
  *centralOut += entry;
  return true;
}

bool PackageCopier::Copy(const std::function<PartFilter(const std::string&)>& filterFor, std::string* error) {
  std::uint32_t offset = 0, size = 0, entries = 0;
  std::string central;
  if (!FindCentralDirectory(&offset, &size, &entries, error)) return false;
  if (!ReadAt(offset, size, &central)) return *error = "it is no zip package", false;
  std::string centralOut;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(central.data()) + at;
    // The length is tested first, so that the signature and the fields below are not read past the
    // end of the directory.
    if (at + kCentralHeader > central.size() || Read32(p) != 0x02014b50)
      return *error = "it is a damaged zip package", false;
    const std::size_t nameSize = Read16(p + 28),
                      length = kCentralHeader + nameSize + Read16(p + 30) + Read16(p + 32);
    // The name, extra field and comment must fit as well, because CopyEntry copies the entry from
    // `p` without checking again.
    if (at + length > central.size()) return *error = "it is a damaged zip package", false;
    const std::string name = central.substr(at + kCentralHeader, nameSize);
    if (!CopyEntry(p, name, filterFor(name), &centralOut, error)) return false;
    at += length;
  }
  const std::uint32_t centralAt = std::uint32_t(written_);
  std::string end;
  Put32(&end, 0x06054b50);
  // Both disk numbers are 0, and the number of entries is given twice: for this disk and for the
  // whole package.
  for (std::uint32_t v : {0u, 0u, entries, entries}) Put16(&end, v);
  Put32(&end, std::uint32_t(centralOut.size()));
  Put32(&end, centralAt);
  Put16(&end, 0);
  // The offsets were narrowed to 32 bits as they were stored. written_ only grows, so this one
  // test at the end covers them all, and it comes before the directory is written.
  if (written_ + centralOut.size() > 0xFFFFFFFFu)
    return *error = "the copy would need the 64-bit zip format", false;
  if (!Write(centralOut) || !Write(end)) return *error = CallFailed("write"), false;
  return true;
}

}  // namespace

bool CopyPackage(const std::string& from, const std::string& to,
                 const std::function<PartFilter(const std::string& name)>& filterFor, std::string* error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return *error = CallFailed("open(\"" + from + "\")"), false;
  // O_EXCL makes the call fail where something already has this name. That file is then left
  // alone, as the unlink below is not reached.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    *error = CallFailed("open(\"" + to + "\")");
    close(in);
    return false;
  }
  const bool copied = PackageCopier(in, out).Copy(filterFor, error);
  // A write error may be reported only when the file is closed, so a failed close counts as a
  // failed copy.
  const bool closed = close(out) == 0;
  close(in);
  // Set only where the copy itself succeeded, so that an earlier message is not overwritten.
  if (copied && !closed) *error = CallFailed("close(\"" + to + "\")");
  if (!copied || !closed) unlink(to.c_str());
  return copied && closed;
}

}  // namespace office
