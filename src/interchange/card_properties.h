#pragma once
// A card's properties as a person reads them: each value in UTF-8 with its escapes, encoding
// and character set undone, its types, and the label an address book gives it in a group of
// its own (item1.TEL beside item1.X-ABLabel).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CardProperty {
  std::string name;                // upper case, without its group
  std::vector<std::string> types;  // lower case: TYPE=work,voice and 2.1's bare WORK alike
  std::string label;               // its group's X-ABLabel; Apple's "_$!<Mobile>!$_" is "Mobile"
  std::vector<std::string> parts;  // the value, split at ";" where it is structured (N, ADR, ORG)
  int64_t data_bytes = -1;         // inline data (a photo in base64): its size; parts empty
  bool HasType(std::string_view type) const;
};

// The card's own properties in order, not those of a card nested in it, and not BEGIN, END,
// VERSION or the labels that name other properties.
void ReadCardProperties(std::string_view card, std::vector<CardProperty>& out);

// What kind of value a property is, in words: its label, else its types but those that say
// nothing to a person (voice, internet, pref), a cell phone "mobile": "mobile", "work, fax".
std::string KindsOf(const CardProperty& p);

struct Property;
// The size of the data a property holds inline (base64, or a data: URI); -1 for another value.
int64_t InlineDataBytes(const Property& p);
// The size of base64 data, and that size as a person reads it: "(4,128 bytes)".
int64_t Base64DataBytes(std::string_view base64);
std::string DataSizeText(int64_t bytes);
