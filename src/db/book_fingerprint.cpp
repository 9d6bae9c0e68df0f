/*
 * Hashes a stream of bytes in pieces of any size. AddToFingerprint mixes whole 32-byte stripes
 * into the four lanes and keeps the rest in pending, and FingerprintValue folds lanes, length and
 * rest into one number without changing the state. FingerprintOfBook runs a whole file through
 * both.
 */
#include "db/book_fingerprint.h"

#include <cstring>
#include <vector>

#include "platform/dos_file.h"

// The 64-bit hash of four lanes over stripes of 32 bytes known as xxHash64 (seed 0): a
// multiply and a rotate for each eight bytes, so a 70 MB book takes tens of milliseconds.
namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4F;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5;

// r must be from 1 to 63: a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int r) { return x << r | x >> (64 - r); }

uint64_t Read64(const uint8_t* p) {
  uint64_t v;
  // Copied because p may have any alignment.
  std::memcpy(&v, p, 8);
  return v;  // the hash is defined on little-endian words, as the machines it runs on are
}

uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t Round(uint64_t acc, uint64_t input) { return Rotl(acc + input * kPrime2, 31) * kPrime1; }

uint64_t MergeRound(uint64_t acc, uint64_t lane) { return (acc ^ Round(0, lane)) * kPrime1 + kPrime4; }

void Stripe(uint64_t* lanes, const uint8_t* p) {
  for (int i = 0; i < 4; ++i) lanes[i] = Round(lanes[i], Read64(p + 8 * i));
}

}  // namespace

BookFingerprint::BookFingerprint() : lanes{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}, pending{} {}

void AddToFingerprint(BookFingerprint& f, const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  f.total += size;
  // Fewer than 32 bytes are pending between calls, so the fill below is at least 1.
  if (f.pending_size + size < 32) {
    if (size > 0) std::memcpy(f.pending + f.pending_size, p, size);
    f.pending_size += size;
    return;
  }
  if (f.pending_size > 0) {
    // With 20 bytes pending and 50 coming, 12 complete the first stripe, 32 make a second and the
    // last 6 become the new pending bytes.
    const size_t fill = 32 - f.pending_size;
    std::memcpy(f.pending + f.pending_size, p, fill);
    Stripe(f.lanes, f.pending);
    p += fill;
    size -= fill;
    f.pending_size = 0;
  }
  for (; size >= 32; p += 32, size -= 32) Stripe(f.lanes, p);
  if (size > 0) std::memcpy(f.pending, p, size);
  f.pending_size = size;
}

uint64_t FingerprintValue(const BookFingerprint& f) {
  uint64_t h;
  // Below 32 bytes no stripe has reached the lanes, so the hash starts from a constant and depends
  // on pending and the length alone.
  if (f.total >= 32) {
    h = Rotl(f.lanes[0], 1) + Rotl(f.lanes[1], 7) + Rotl(f.lanes[2], 12) + Rotl(f.lanes[3], 18);
    for (const uint64_t lane : f.lanes) h = MergeRound(h, lane);
  } else {
    h = kPrime5;
  }
  h += f.total;
  const uint8_t* p = f.pending;
  size_t left = f.pending_size;
  // The rest goes in eights, then one four, then single bytes: 15 bytes are taken as 8, 4, 1, 1,
  // 1.
  for (; left >= 8; p += 8, left -= 8) h = Rotl(h ^ Round(0, Read64(p)), 27) * kPrime1 + kPrime4;
  if (left >= 4) {
    h = Rotl(h ^ (uint64_t{Read32(p)} * kPrime1), 23) * kPrime2 + kPrime3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) h = Rotl(h ^ (*p * kPrime5), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

uint64_t FingerprintOfBook(const std::string& book, int64_t* size) {
  BookFingerprint f;
  if (FileNameTaken(book)) {
    DosFile file;
    // Records of one byte, so that a book ending in a partial record is hashed to its last byte.
    FileOpenRead(file, book, 1);
    std::vector<uint8_t> block(kFileBufferSize);
    while (const size_t n = FileReadBlock(file, block.data(), block.size())) AddToFingerprint(f, block.data(), n);
    FileClose(file);
  }
  if (size != nullptr) *size = static_cast<int64_t>(f.total);
  return FingerprintValue(f);
}
