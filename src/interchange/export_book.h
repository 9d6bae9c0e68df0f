#pragma once
// A book written out as vCard or CSV, one record at a time, so memory stays flat however big
// the book.
#include <cstdint>
#include <string>

#include "interchange/contact_fields.h"
#include "interchange/line_input.h"
#include "platform/dos_file.h"

// Writes every record of the book file book, in book order, to out (open for writing; the
// caller closes it). A missing book has no records. Returns how many were written.
int64_t ExportBook(const std::string& book, ContactFormat format, DosFile& out,
                   ProgressReport progress = nullptr);
