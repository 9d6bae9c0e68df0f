#pragma once
// The contacts of a re-import that come back to the records they were exported from: a card
// carrying this folder's UID of a stored record takes that record's place instead of being
// added beside it, and a contact that the book holds already (the same file imported twice) is
// not added again.
#include <cstdint>
#include <string>
#include <vector>

#include "db/contact_record.h"

struct Replacements {
  std::vector<ContactRecord> records;  // in file order, each under the number it replaces
  std::vector<std::string> numbers;    // the stored records they replace, sorted
  int64_t replaced = 0;
  int64_t unchanged = 0;  // equal to the stored record in every field: left as it is
  std::vector<size_t> set_aside;  // where those taken out stood in the records given, in order
};

// Takes out of records each one listed in own_uid_records (by index) whose number a record of
// the book holds: into out when it differs from that record, nowhere when it equals it. The
// first contact for a number replaces; a later one with the same UID stays to be added. The
// records left keep their order.
void SetAsideReplacements(std::vector<ContactRecord>& records, const std::vector<size_t>& own_uid_records,
                          const std::string& book, Replacements& out);

// The records to insert and the replacements in one book order, each group's order kept and
// equal keys taking the added ones first.
std::vector<const ContactRecord*> MergeInBookOrder(const std::vector<const ContactRecord*>& added,
                                                   const Replacements& replacing);

// What the import notes of each contact to find those the book holds already: equal to a
// stored record in every field but the number, and but the contact date where the file gave
// none (the import gives those today's). They are found by a hash of those fields, so a big
// import into a big book compares each contact with the few stored records of its hash only.
struct PresentContacts {
  std::vector<uint64_t> hashes;  // each noted contact's, in the records' order
  std::vector<bool> undated;     // the file gave it no contact date
  // Noted as the contact is read, before the import dates it.
  void Note(const ContactRecord& record);
};

// Takes out of records (each noted in present, in order) every one that a record of the book
// holds already; the records left keep their order. Returns how many were taken out. taken,
// when given, gets for each in order where it stood in records and the packed number of the
// record that holds it, which its card goes to.
int64_t DropPresent(std::vector<ContactRecord>& records, const PresentContacts& present, const std::string& book,
                    std::vector<std::pair<size_t, uint64_t>>* taken = nullptr);
