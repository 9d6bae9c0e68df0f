#include "interchange/calendar_folder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "interchange/calendar_write.h"
#include "platform/plain_files.h"
#include "platform/run_time_error.h"

namespace {

// An event file bigger than this is none of ours.
constexpr size_t kMostEventBytes = 1024 * 1024;
constexpr size_t kMostStateBytes = 512 * 1024 * 1024;
constexpr std::string_view kStateHeading = "qvl calendar 1 ";

struct Wanted {
  std::string_view name;  // in the names of the run
  const CalendarEvent* event;
  uint64_t hash;
  uint64_t order;  // the name's first eight bytes after the common prefix, the first the highest
};

// A file as a run left it: its name after "quorvel-" and the folder id that every event's name
// starts with, as it looked, and the hash of its event.
struct Known {
  std::string_view name;
  CardFileStamp stamp;
  uint64_t hash;
};

bool Plain(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

// Eight bytes at a time, the length first: asked of every event in every run, and it only has
// to tell changes apart.
uint64_t Mix(uint64_t h, std::string_view text) {
  auto mix = [](uint64_t x, uint64_t word) {
    x = (x ^ word) * 0x9e3779b97f4a7c15;
    return x ^ (x >> 29);
  };
  h = mix(h, text.size());
  size_t i = 0;
  for (uint64_t word; i + 8 <= text.size(); i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    h = mix(h, word);
  }
  uint64_t word = 0;
  std::memcpy(&word, text.data() + i, text.size() - i);
  return mix(h, word);
}

std::string Path(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  return path.append(folder).append("/").append(name);
}

std::string EventText(const CalendarEvent& e, std::string_view stamp) {
  std::string text;
  AppendCalendarStart(text);
  AppendCalendarEvent(e, stamp, text);
  AppendCalendarEnd(text);
  return text;
}

// What an event's file holds follows from its UID, summary and date, and from how the text
// is written: the hash of a sample event stands for the last, so a program that writes the
// text otherwise sees every file as changed.
uint64_t EventHash(const CalendarEvent& e, uint64_t format) {
  const int date[3] = {e.date.year, e.date.month, e.date.day};
  return Mix(Mix(Mix(format, e.uid), e.summary), std::string_view(reinterpret_cast<const char*>(date), sizeof date));
}

uint64_t FormatHash() {
  return Mix(0x51ed270b2d1c3a8f, EventText({"u;,\\", "s;,\\\n" + std::string(80, 's'), {kNoYear, 2, 29}}, ""));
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

// A number and the blank after it (none after the last) taken off the front of line.
template <typename Number>
bool NextField(std::string_view& line, Number& value, int base = 10) {
  const char* end = line.data() + line.size();
  const auto [stop, error] = std::from_chars(line.data(), end, value, base);
  if (error != std::errc() || (stop != end && *stop != ' ')) return false;
  line.remove_prefix(static_cast<size_t>(stop - line.data()) + (stop == end ? 0 : 1));
  return true;
}

// The state's files, in name order, as views of text; none when it is missing, damaged or
// another folder's.
std::vector<Known> ParseState(std::string_view text, std::string_view folder_id) {
  std::vector<Known> known;
  known.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  const size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos || text.substr(0, kStateHeading.size()) != kStateHeading ||
      text.substr(kStateHeading.size(), first_end - kStateHeading.size()) != folder_id)
    return known;
  for (size_t at = first_end + 1; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return {};
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const size_t blank = line.find(' ');
    Known& k = known.emplace_back();
    k.name = line.substr(0, blank);
    line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    if (!NextField(line, k.stamp.size) || !NextField(line, k.stamp.mtime_ns) || !NextField(line, k.stamp.inode) ||
        !NextField(line, k.hash, 16) || !line.empty() || (known.size() > 1 && !(known[known.size() - 2].name < k.name)))
      return {};
  }
  return known;
}

std::string StateText(std::string_view folder_id, const std::vector<Known>& files) {
  std::string text = std::string(kStateHeading) + std::string(folder_id) + "\n";
  text.reserve(text.size() + files.size() * 100);
  char numbers[100];
  for (const Known& k : files) {
    std::snprintf(numbers, sizeof numbers, " %lld %lld %llu %016llx\n", static_cast<long long>(k.stamp.size),
                  static_cast<long long>(k.stamp.mtime_ns), static_cast<unsigned long long>(k.stamp.inode),
                  static_cast<unsigned long long>(k.hash));
    text.append(k.name).append(numbers);
  }
  return text;
}

class FolderUpdate {
 public:
  FolderUpdate(const CalendarFolderRequest& request, CalendarFolderOutcome& outcome) : rq_(request), out_(outcome) {}
  bool Run(const std::vector<CalendarEvent>& events);

 private:
  // The state's word on a file of the folder, met in name order; none when the file is not
  // as the last run left it.
  const Known* KnownAs(const CardFileEntry& file);
  // The text of a file that is not as the last run left it, when it is one of ours.
  bool ReadOwn(const CardFileEntry& file, std::string& text);
  void Present(const Wanted& w, const CardFileEntry& file);
  void Gone(const CardFileEntry& file);
  void Plan(const char* what, std::string_view name, const CalendarEvent* e);
  void Apply();

  // A name of this folder's events less the start they all share.
  std::string_view Tail(std::string_view name) const { return name.substr(prefix_.size()); }

  const CalendarFolderRequest& rq_;
  CalendarFolderOutcome& out_;
  const std::string prefix_ = "quorvel-" + rq_.folder_id + "-";
  std::string old_state_;
  std::string names_;  // the events' file names side by side
  // The state's files, and those that the next state lists besides the ones kept as known_
  // has them.
  std::vector<Known> known_, next_;
  std::vector<bool> kept_;
  size_t known_at_ = 0;
  size_t kept_count_ = 0;
  std::vector<const Wanted*> writes_;
  std::vector<std::string_view> removes_;
};

const Known* FolderUpdate::KnownAs(const CardFileEntry& file) {
  const std::string_view name = Tail(file.name);
  while (known_at_ < known_.size() && known_[known_at_].name < name) ++known_at_;
  if (known_at_ == known_.size()) return nullptr;
  const Known& k = known_[known_at_];
  return k.name == name && k.stamp == file.stamp ? &k : nullptr;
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
  bool same = false;
  const Known* k = KnownAs(file);
  if (k != nullptr) {
    same = k->hash == w.hash;
  } else {
    std::string text;
    if (!ReadOwn(file, text)) return;
    same = WithoutStamp(text) == EventText(*w.event, "");
  }
  if (!same) {
    writes_.push_back(&w);
    ++out_.changed;
    Plan("change", w.name, w.event);
    return;
  }
  ++out_.unchanged;
  if (k != nullptr) {
    kept_[static_cast<size_t>(k - known_.data())] = true;
    ++kept_count_;
  } else {
    next_.push_back({Tail(w.name), file.stamp, w.hash});
  }
}

void FolderUpdate::Gone(const CardFileEntry& file) {
  std::string text;
  if (KnownAs(file) == nullptr && !ReadOwn(file, text)) return;
  removes_.push_back(file.name);
  ++out_.removed;
  Plan("remove", file.name, nullptr);
}

bool FolderUpdate::Run(const std::vector<CalendarEvent>& events) {
  std::vector<Wanted> wanted;
  wanted.reserve(events.size());
  const uint64_t format = FormatHash();
  std::vector<size_t> ends;
  ends.reserve(events.size());
  names_.reserve(events.size() * (prefix_.size() + 24));
  for (const CalendarEvent& e : events) {
    AppendCalendarFileName(names_, e.uid);
    ends.push_back(names_.size());
  }
  for (size_t k = 0; k < events.size(); ++k) {
    const size_t start = k == 0 ? 0 : ends[k - 1];
    Wanted& w = wanted.emplace_back(Wanted{std::string_view(names_).substr(start, ends[k] - start), &events[k],
                                           EventHash(events[k], format), 0});
    // Most names differ in the bytes after the prefix all events share: compared as one
    // number, the sort need not compare the names themselves.
    for (size_t i = prefix_.size(); i < prefix_.size() + 8; ++i)
      w.order = w.order << 8 | (i < w.name.size() ? static_cast<uint8_t>(w.name[i]) : 0);
  }
  std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  CardFolderListing listing;
  std::string reason;
  if (!ListCardFiles(rq_.folder, kCalendarFileSuffix, listing, reason)) {
    out_.stopped = PrintableText(rq_.folder) + ": " + reason;
    return false;
  }
  if (ReadWholeFile(Path(rq_.folder, kCalendarStateName), kMostStateBytes, old_state_, reason))
    known_ = ParseState(old_state_, rq_.folder_id);
  // The folder's files of this folder's events' names beside the events, both in name order.
  std::vector<const CardFileEntry*> own;
  own.reserve(listing.files.size());
  for (const CardFileEntry& f : listing.files)
    if (f.name.substr(0, prefix_.size()) == prefix_) own.push_back(&f);
  kept_.assign(known_.size(), false);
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
      if (e.name.substr(0, prefix_.size()) == prefix_) RemoveCalendarFolderFile(Path(rq_.folder, e.name), reason);
  for (const Wanted* w : writes_) {
    const std::string path = Path(rq_.folder, w->name);
    CardFileStamp stamp;
    if (!WriteCalendarFolderFile(path, EventText(*w->event, rq_.stamp), stamp, reason))
      RunTimeError(kDosWriteError, "write " + PrintableText(path) + " (" + reason + ")");
    next_.push_back({Tail(w->name), stamp, w->hash});
  }
  for (const std::string_view name : removes_) {
    const std::string path = Path(rq_.folder, name);
    if (!RemoveCalendarFolderFile(path, reason))
      RunTimeError(kDosWriteError, "erase " + PrintableText(path) + " (" + reason + ")");
  }
  // The state stays as it is when every file it lists is as it was and no other is there.
  if (next_.empty() && kept_count_ == known_.size() && !old_state_.empty()) return;
  for (size_t k = 0; k < known_.size(); ++k)
    if (kept_[k]) next_.push_back(known_[k]);
  std::sort(next_.begin(), next_.end(), [](const Known& a, const Known& b) { return a.name < b.name; });
  const std::string state = StateText(rq_.folder_id, next_);
  CardFileStamp stamp;
  const std::string path = Path(rq_.folder, kCalendarStateName);
  if (!WriteCalendarFolderFile(path, state, stamp, reason))
    RunTimeError(kDosWriteError, "write " + PrintableText(path) + " (" + reason + ")");
}

}  // namespace

std::string CalendarFileName(std::string_view uid) {
  std::string name;
  AppendCalendarFileName(name, uid);
  return name;
}

void AppendCalendarFileName(std::string& name, std::string_view uid) {
  const size_t plain = static_cast<size_t>(std::find_if_not(uid.begin(), uid.end(), Plain) - uid.begin());
  name.append(uid, 0, plain);
  for (const char c : uid.substr(plain)) {
    if (Plain(c)) {
      name += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02X", static_cast<uint8_t>(c));
      name += hex;
    }
  }
  name += kCalendarFileSuffix;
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
