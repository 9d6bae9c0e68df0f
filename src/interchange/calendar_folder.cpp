#include "interchange/calendar_folder.h"

#include <algorithm>
#include <cstdio>

#include "interchange/calendar_write.h"
#include "platform/plain_files.h"
#include "platform/run_time_error.h"

namespace {

// An event file bigger than this is none of ours.
constexpr size_t kMostEventBytes = 1024 * 1024;
constexpr size_t kMostStateBytes = 512 * 1024 * 1024;
constexpr std::string_view kStateHeading = "qvl calendar 1 ";

struct Wanted {
  std::string name;
  const CalendarEvent* event;
  uint64_t hash;
};

// A file as a run left it.
struct Known {
  std::string name;
  CardFileStamp stamp;
  uint64_t hash;
};

bool Plain(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

uint64_t Hash(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325;
  for (const char c : text) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3;
  return h;
}

std::string Path(const std::string& folder, std::string_view name) { return folder + "/" + std::string(name); }

std::string EventText(const CalendarEvent& e, std::string_view stamp) {
  std::string text;
  AppendCalendarStart(text);
  AppendCalendarEvent(e, stamp, text);
  AppendCalendarEnd(text);
  return text;
}

// The text less its DTSTAMP line (and that line's folded parts): what EventText gives
// without a stamp, for a file as it was written.
std::string WithoutStamp(std::string_view text) {
  std::string out;
  bool in_stamp = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    in_stamp = line.substr(0, 8) == "DTSTAMP:" || line.substr(0, 8) == "DTSTAMP;" || (in_stamp && line[0] == ' ');
    if (!in_stamp) out += line;
    at = end;
  }
  return out;
}

// Whether the file's text is the event its name says: its UID line holds the same UID.
bool IsOwnEvent(std::string_view text, std::string_view name) {
  const std::string line = "\nUID:" + UidOfCalendarFile(name);
  for (size_t at = text.find(line); at != std::string_view::npos; at = text.find(line, at + 1)) {
    const size_t end = at + line.size();
    if (end == text.size() || text[end] == '\r' || text[end] == '\n') return true;
  }
  return false;
}

// The state's files, in name order; none when it is missing, damaged or another folder's.
std::vector<Known> ParseState(std::string_view text, std::string_view folder_id) {
  std::vector<Known> known;
  const size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos || text.substr(0, first_end) != std::string(kStateHeading) + std::string(folder_id))
    return known;
  for (size_t at = first_end + 1; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return {};
    const std::string line(text.substr(at, end - at));
    at = end + 1;
    char name[256];
    long long size = 0, mtime = 0;
    unsigned long long inode = 0, hash = 0;
    if (std::sscanf(line.c_str(), "%255s %lld %lld %llu %llx", name, &size, &mtime, &inode, &hash) != 5) return {};
    known.push_back({name, {size, mtime, inode}, hash});
  }
  if (!std::is_sorted(known.begin(), known.end(), [](const Known& a, const Known& b) { return a.name < b.name; }))
    return {};
  return known;
}

std::string StateText(std::string_view folder_id, const std::vector<Known>& files) {
  std::string text = std::string(kStateHeading) + std::string(folder_id) + "\n";
  char line[400];
  for (const Known& k : files) {
    std::snprintf(line, sizeof line, "%s %lld %lld %llu %016llx\n", k.name.c_str(),
                  static_cast<long long>(k.stamp.size), static_cast<long long>(k.stamp.mtime_ns),
                  static_cast<unsigned long long>(k.stamp.inode), static_cast<unsigned long long>(k.hash));
    text += line;
  }
  return text;
}

class FolderUpdate {
 public:
  FolderUpdate(const CalendarFolderRequest& request, CalendarFolderOutcome& outcome) : rq_(request), out_(outcome) {}
  bool Run(const std::vector<CalendarEvent>& events);

 private:
  const Known* KnownAs(const CardFileEntry& file) const;
  // The text of a file that is not as the last run left it, when it is one of ours.
  bool ReadOwn(const CardFileEntry& file, std::string& text);
  void Present(const Wanted& w, const CardFileEntry& file);
  void Gone(const CardFileEntry& file);
  void Plan(const char* what, std::string_view name, const CalendarEvent* e);
  void Apply();

  const CalendarFolderRequest& rq_;
  CalendarFolderOutcome& out_;
  std::string old_state_;
  std::vector<Known> known_, next_;
  std::vector<const Wanted*> writes_;
  std::vector<std::string> removes_;
};

const Known* FolderUpdate::KnownAs(const CardFileEntry& file) const {
  const auto at = std::lower_bound(known_.begin(), known_.end(), file.name,
                                   [](const Known& k, std::string_view name) { return k.name < name; });
  return at != known_.end() && at->name == file.name && at->stamp == file.stamp ? &*at : nullptr;
}

bool FolderUpdate::ReadOwn(const CardFileEntry& file, std::string& text) {
  std::string reason;
  const std::string path = Path(rq_.folder, file.name);
  if (!ReadWholeFile(path, kMostEventBytes, text, reason)) {
    out_.problems.push_back(PrintableText(path) + ": " + reason + "; left alone");
    return false;
  }
  if (IsOwnEvent(text, file.name)) return true;
  out_.problems.push_back(PrintableText(path) + ": not an event of this folder (its UID is another); left alone");
  return false;
}

void FolderUpdate::Plan(const char* what, std::string_view name, const CalendarEvent* e) {
  std::string line = std::string(what) + " " + PrintableText(Path(rq_.folder, name));
  if (e != nullptr) line += ": " + PrintableText(e->summary);
  out_.planned.push_back(line);
}

void FolderUpdate::Present(const Wanted& w, const CardFileEntry& file) {
  uint64_t hash = 0;
  if (const Known* k = KnownAs(file)) {
    hash = k->hash;
  } else {
    std::string text;
    if (!ReadOwn(file, text)) return;
    hash = Hash(WithoutStamp(text));
  }
  if (hash != w.hash) {
    writes_.push_back(&w);
    ++out_.changed;
    Plan("change", w.name, w.event);
    return;
  }
  ++out_.unchanged;
  next_.push_back({w.name, file.stamp, hash});
}

void FolderUpdate::Gone(const CardFileEntry& file) {
  std::string text;
  if (KnownAs(file) == nullptr && !ReadOwn(file, text)) return;
  removes_.emplace_back(file.name);
  ++out_.removed;
  Plan("remove", file.name, nullptr);
}

bool FolderUpdate::Run(const std::vector<CalendarEvent>& events) {
  std::vector<Wanted> wanted;
  wanted.reserve(events.size());
  for (const CalendarEvent& e : events) wanted.push_back({CalendarFileName(e.uid), &e, Hash(EventText(e, ""))});
  std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.name < b.name; });
  CardFolderListing listing;
  std::string reason;
  if (!ListCardFiles(rq_.folder, kCalendarFileSuffix, listing, reason)) {
    out_.stopped = PrintableText(rq_.folder) + ": " + reason;
    return false;
  }
  if (ReadWholeFile(Path(rq_.folder, kCalendarStateName), kMostStateBytes, old_state_, reason))
    known_ = ParseState(old_state_, rq_.folder_id);
  // The folder's files of an event's name beside the events, both in name order.
  const std::string prefix = "quorvel-" + rq_.folder_id + "-";
  std::vector<const CardFileEntry*> own;
  for (const CardFileEntry& f : listing.files)
    if (f.name.substr(0, prefix.size()) == prefix && !UidOfCalendarFile(f.name).empty()) own.push_back(&f);
  size_t i = 0, j = 0;
  while (i < wanted.size() || j < own.size()) {
    if (j == own.size() || (i < wanted.size() && wanted[i].name < own[j]->name)) {
      writes_.push_back(&wanted[i]);
      ++out_.added;
      Plan("add", wanted[i].name, wanted[i].event);
      ++i;
    } else if (i == wanted.size() || own[j]->name < wanted[i].name) {
      Gone(*own[j++]);
    } else {
      Present(wanted[i++], *own[j++]);
    }
  }
  if (!rq_.dry_run) Apply();
  return true;
}

void FolderUpdate::Apply() {
  std::string reason;
  // Work files a run cut short left are cleared first.
  CardFolderListing stale;
  const std::string work_suffix = std::string(kCalendarFileSuffix) + kCalendarWorkSuffix;
  if ((!writes_.empty() || !removes_.empty()) && ListCardFiles(rq_.folder, work_suffix, stale, reason))
    for (const CardFileEntry& e : stale.files)
      if (!UidOfCalendarFile(e.name.substr(0, e.name.size() - std::string_view(kCalendarWorkSuffix).size())).empty())
        RemoveCalendarFolderFile(Path(rq_.folder, e.name), reason);
  for (const Wanted* w : writes_) {
    const std::string path = Path(rq_.folder, w->name);
    CardFileStamp stamp;
    if (!WriteCalendarFolderFile(path, EventText(*w->event, rq_.stamp), stamp, reason))
      RunTimeError(kDosWriteError, "write " + PrintableText(path) + " (" + reason + ")");
    next_.push_back({w->name, stamp, w->hash});
  }
  for (const std::string& name : removes_) {
    const std::string path = Path(rq_.folder, name);
    if (!RemoveCalendarFolderFile(path, reason))
      RunTimeError(kDosWriteError, "erase " + PrintableText(path) + " (" + reason + ")");
  }
  std::sort(next_.begin(), next_.end(), [](const Known& a, const Known& b) { return a.name < b.name; });
  const std::string state = StateText(rq_.folder_id, next_);
  if (state == old_state_) return;
  CardFileStamp stamp;
  const std::string path = Path(rq_.folder, kCalendarStateName);
  if (!WriteCalendarFolderFile(path, state, stamp, reason))
    RunTimeError(kDosWriteError, "write " + PrintableText(path) + " (" + reason + ")");
}

}  // namespace

std::string CalendarFileName(std::string_view uid) {
  std::string name;
  for (const char c : uid) {
    if (Plain(c)) {
      name += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02X", static_cast<uint8_t>(c));
      name += hex;
    }
  }
  return name + kCalendarFileSuffix;
}

std::string UidOfCalendarFile(std::string_view name) {
  const std::string_view suffix = kCalendarFileSuffix;
  if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return {};
  name.remove_suffix(suffix.size());
  auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  std::string uid;
  for (size_t i = 0; i < name.size(); ++i) {
    if (Plain(name[i])) {
      uid += name[i];
      continue;
    }
    if (name[i] != '_' || i + 2 >= name.size() || hex(name[i + 1]) < 0 || hex(name[i + 2]) < 0) return {};
    const char c = static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
    if (Plain(c)) return {};  // one UID, one name
    uid += c;
    i += 2;
  }
  return uid;
}

bool UpdateCalendarFolder(const CalendarFolderRequest& request, const std::vector<CalendarEvent>& events,
                          CalendarFolderOutcome& outcome) {
  outcome = CalendarFolderOutcome();
  return FolderUpdate(request, outcome).Run(events);
}
