#pragma once
// A book written out as vCard or CSV, one record at a time, so memory stays flat however big
// the book.
#include <cstdint>
#include <string>

#include "interchange/contact_fields.h"
#include "interchange/line_input.h"
#include "platform/dos_file.h"

// Writes every record of the book file book, in book order, to out (open for writing; the
// caller closes it). A missing book has no records. Returns how many were written. The cards
// carry UIDs of the folder's id, made when the folder has none; without with_uids, none is
// made and a folder without one exports cards without UIDs.
int64_t ExportBook(const std::string& book, ContactFormat format, DosFile& out,
                   ProgressReport progress = nullptr, bool with_uids = true);
