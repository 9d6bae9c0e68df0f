/*
 * Answers area code and state questions from one constant table, scanned from the top on each
 * call. Both functions cut the entry text at the same fixed places: characters 0 to 2 are the
 * code, 3 and 4 the state. Nothing is kept between calls, and text is compared exactly, so a state
 * must come in capitals.
 */
#include "lookup/area_codes.h"

// The size must equal the number of entries: a place left over would hold a null pointer, which
// the std::string built from it in both searches cannot take.
const std::array<const char*, 112> AreaCodeTable = {
    "205AL",
    "907AK",
    "501AR",
    "602AZ",
    "209CA", "213CA", "408CA", "415CA", "619CA", "707CA", "714CA", "805CA", "818CA", "916CA",
    "303CO",
    "203CT",
    "202DC",
    "302DE",
    "305FL", "407FL", "813FL", "904FL",
    "404GA", "912GA",
    "808HI",
    "319IA", "515IA", "712IA",
    "208ID",
    "217IL", "309IL", "312IL", "618IL", "815IL",
    "219IN", "317IN", "812IN",
    "316KS", "913KS",
    "502KY", "606KY",
    "318LA", "504LA",
    "413MA", "508MA", "617MA",
    "301MD",
    "207ME",
    "313MI", "517MI", "616MI", "906MI",
    "218MN", "507MN", "612MN",
    "314MO", "417MO", "816MO",
    "601MS",
    "406MT",
    "704NC", "919NC",
    "701ND",
    "308NE", "402NE",
    "603NH",
    "201NJ", "609NJ",
    "505NM",
    "702NV",
    "315NY", "516NY", "518NY", "607NY", "716NY", "914NY", "212NY", "718NY",
    "216OH", "419OH", "513OH", "614OH",
    "405OK", "918OK",
    "503OR",
    "215PA", "412PA", "717PA", "814PA",
    "401RI",
    "803SC",
    "605SD",
    "615TN", "901TN",
    "214TX", "409TX", "512TX", "713TX", "806TX", "817TX", "915TX",
    "801UT",
    "703VA", "804VA",
    "802VT",
    "206WA", "509WA",
    "414WI", "608WI", "715WI",
    "304WV",
    "307WY",
};

std::string StateForAreaCode(const std::string& area_code) {
  if (area_code.size() != 3) return "";
  for (const char* entry : AreaCodeTable) {
    const std::string e(entry);
    if (e.compare(0, 3, area_code) == 0) return e.substr(3);
  }
  return "";
}

// The codes come back with nothing between them, "404912" for "GA"; AreaCodeList() relies on that
// fixed width of three to split them.
std::string AreaCodesForState(const std::string& state) {
  std::string codes;
  if (state.size() != 2) return codes;
  for (const char* entry : AreaCodeTable) {
    const std::string e(entry);
    if (e.compare(3, 2, state) == 0) codes += e.substr(0, 3);
  }
  return codes;
}
