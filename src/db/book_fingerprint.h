#pragma once
// A fingerprint of a book's exact bytes: a fast 64-bit hash, taken as the book is written or
// read, which the files kept beside a book carry to say which book they go with. Two books
// that differ in any byte give different fingerprints but for one chance in 2^64; the same
// bytes give the same fingerprint however they are handed in.
#include <cstddef>
#include <cstdint>
#include <string>

struct BookFingerprint {
  uint64_t lanes[4];
  uint8_t pending[32];
  size_t pending_size = 0;
  uint64_t total = 0;
  BookFingerprint();
};

// Takes the next bytes of the book.
void AddToFingerprint(BookFingerprint& f, const void* bytes, size_t size);
// The fingerprint of the bytes taken so far; more may be added after.
uint64_t FingerprintValue(const BookFingerprint& f);

// The fingerprint of the book file's bytes as they are now, and their number in size when
// given; a missing book is an empty one.
uint64_t FingerprintOfBook(const std::string& book, int64_t* size = nullptr);
