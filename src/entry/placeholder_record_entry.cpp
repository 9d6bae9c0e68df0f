// Placeholder so the layers above link while this module is being written.
#include "entry/record_entry.h"

bool EditContactRecord(ContactRecord&) { return false; }
std::string TodayText() { return "01/01/00"; }
void LookupZipField() {}
void ShowEntryHelp() {}
void AttachEntryHelp() {}
