// Any sync state file, however damaged, is read without a crash: a damaged one is refused
// with the line and a reason, and one that reads is written again and reads back the same,
// every pair's agreed fields fitting their fields.
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "interchange/sync_fields.h"
#include "interchange/sync_state.h"

namespace {

bool ReadWhole(const char* name, SyncState& state) {
  int64_t line = -1;
  std::string reason;
  const bool read = ReadSyncState(name, state, line, reason) && LoadSyncBases(state, line, reason);
  if (!read) Check(line >= 1 && !reason.empty());
  return read;
}

bool SamePair(const SyncPair& a, const SyncPair& b) {
  return a.file == b.file && PairUid(a) == PairUid(b) && a.record_no == b.record_no &&
         a.stamp == b.stamp && a.base_hash == b.base_hash && a.base == b.base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  Spit("qvl.syn", std::string(reinterpret_cast<const char*>(data), size));
  SyncState state;
  if (!ReadWhole("qvl.syn", state)) return 0;
  for (const SyncPair& pair : state.pairs) {
    ContactRecord record{};
    SetSyncedFields(record, pair.base);
    for (const ContactField* field : kSyncedFields) Check(FieldValue(record, *field).size() <= field->capacity);
    // The fields as the state holds them give the same record again.
    ContactRecord again{};
    SetSyncedFields(again, SyncedFieldsText(record));
    Check(SyncedFieldsText(again) == SyncedFieldsText(record));
    Check(SyncedFieldsHash(again) == SyncedFieldsHash(record));
  }
  WriteSyncState("again.syn", state);
  SyncState back;
  Check(ReadWhole("again.syn", back));
  Check(back.folder == state.folder && back.pairs.size() == state.pairs.size());
  for (size_t i = 0; i < state.pairs.size(); ++i) Check(SamePair(back.pairs[i], state.pairs[i]));
  return 0;
}
