#pragma once
// The contact the interchange and sync benchmarks fill their books with, as an address book
// holds it: most fields filled, a note line. Contact i is record i + 1; its last name is
// "Name" and name_number in seven digits, its company one of `companies`.
#include <cstdio>

#include "db/contact_record.h"

inline ContactRecord BenchPerson(int i, int name_number, int companies,
                                 const char* phone = "(217) 555-0100") {
  ContactRecord r = ClearedRecord();
  char text[64];
  SetShortText(r.RecordNo, RecordNumberText(i + 1));
  SetShortText(r.ContactDate, "03/14/25");
  std::snprintf(text, sizeof text, "Name%07d", name_number);
  SetShortText(r.Last, text);
  SetShortText(r.First, "Alexandra");
  std::snprintf(text, sizeof text, "Company %d, Inc.", i % companies);
  SetShortText(r.Company, text);
  SetShortText(r.Address1, "1234 North Springfield Avenue");
  SetShortText(r.City, "Springfield");
  SetShortText(r.State, "IL");
  SetShortText(r.Zip, "62701-1234");
  SetShortText(r.Country, "USA");
  SetShortText(r.Phone1, phone);
  SetShortText(r.Phone2, "(217) 555-0199");
  SetShortText(r.Note1, "Met at the spring fair; prefers calls after six.");
  SetShortText(r.BirthDate, "04/15/70");
  return r;
}
