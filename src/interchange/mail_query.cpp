/*
 * Finds the e-mail addresses of one contact that answer a query, and lays out the finished list as
 * text. FindMailAddresses compares in upper-cased code page 437 but gives out UTF-8: it first
 * settles whether a name or company holds the query and which name and note to show, and only then
 * goes through the EMAIL properties. It appends to the caller's vector, so one vector can gather
 * several contacts before MailQueryAnswer counts and prints it.
 */
#include "interchange/mail_query.h"

#include "db/search_rule.h"
#include "interchange/card_properties.h"
#include "interchange/text_codec.h"
#include "platform/run_time_error.h"

namespace {

// A UTF-8 text as the search compares it.
std::string Folded(std::string_view utf8) {
  std::string cp437;
  int64_t replaced = 0;
  AppendAsCp437(cp437, utf8, Charset::Utf8, replaced);
  return UpperSearchText(cp437);
}

bool Holds(std::string_view utf8, const std::string& folded_query) {
  return !utf8.empty() && Folded(utf8).find(folded_query) != std::string::npos;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  AppendCp437AsUtf8(out, cp437);
  return out;
}

// A value on a line of its own: no tab or line break, which would end a column or the line.
std::string Column(std::string_view text) {
  std::string blanks(text);
  for (char& c : blanks)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return PrintableText(blanks);
}

}  // namespace

void FindMailAddresses(const ContactRecord& record, std::string_view card, std::string_view query,
                       std::vector<MailAddress>& out) {
  const std::string folded = Folded(query);
  // An empty text is found at the start of every other, so without this return an empty query
  // would list the whole contact.
  if (folded.empty()) return;
  std::vector<CardProperty> properties;
  ReadCardProperties(card, properties);
  const std::string first = ShortText(record.First), last = ShortText(record.Last);
  std::string name = first + (first.empty() || last.empty() ? "" : " ") + last;
  // The record's texts are code page 437 already.
  bool found = UpperSearchText(name).find(folded) != std::string::npos ||
               UpperSearchText(ShortText(record.Company)).find(folded) != std::string::npos;
  name = Utf8(name);
  std::string note = Utf8(ShortText(record.Company));
  // The card's name and company keep the letters the record holds only as their nearest.
  bool card_name = false, card_company = false;
  for (const CardProperty& p : properties) {
    const bool a_name = p.name == "FN" || p.name == "NICKNAME";
    if (a_name || p.name == "ORG")
      for (const std::string& part : p.parts) found = found || Holds(part, folded);
    // The first FN with text replaces the record's name; a later one can still make the contact
    // found, but is not shown.
    if (p.name == "FN" && !card_name && !p.parts.empty() && !p.parts[0].empty()) {
      name = p.parts[0];
      card_name = true;
    }
    if (p.name == "ORG" && !card_company) {
      std::string company;
      for (const std::string& part : p.parts)
        if (!part.empty()) company += (company.empty() ? "" : ", ") + part;
      // Parts "Acme", "" and "Sales" give "Acme, Sales". An ORG of empty parts leaves the record's
      // company standing, and the next ORG gets its turn.
      if (!company.empty()) note = company;
      card_company = !company.empty();
    }
  }
  // A contact without any name shows its company in both columns.
  if (name.empty()) name = note;
  for (const CardProperty& p : properties) {
    if (p.name != "EMAIL" || p.parts.empty() || p.parts[0].empty()) continue;
    if (found || Holds(p.parts[0], folded)) out.push_back({Column(p.parts[0]), Column(name), Column(note)});
  }
}

std::string MailQueryAnswer(const std::vector<MailAddress>& found, std::string_view book) {
  std::string answer = std::to_string(found.size()) + (found.size() == 1 ? " e-mail address" : " e-mail addresses") +
                       " found in " + PrintableText(book) + "\n";
  for (const MailAddress& a : found) answer += a.address + '\t' + a.name + '\t' + a.note + '\n';
  return answer;
}
