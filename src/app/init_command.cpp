/*
 * Makes a folder ready for qvl by giving it a ZIP code database and a settings file, leaving
 * either one alone when it is already there. RunInitCommand works out where the installed database
 * lies from the program's own path and hands that to InitFolder, which looks at the folder, reads
 * and checks the database, and only then begins to write. The outcome travels back as an
 * InitResult, exit code and message together, so InitFolder itself prints nothing.
 */
#include "app/init_command.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/startup.h"
#include "config/ini_file.h"
#include "lookup/zip_database.h"
#include "platform/plain_files.h"

#ifndef QVL_DATA_FROM_BIN
#define QVL_DATA_FROM_BIN "../share/qvl"
#endif

namespace {

// A folder that already ends in a slash gets no second one: "/" gives "/name", not "//name".
std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

InitResult Failure(const std::string& path, const std::string& reason) {
  return {1, "qvl: " + path + ": " + reason};
}

// The folder as the user would type it after cd.
std::string ShellWord(const std::string& word) {
  // An empty word is not plain, so it comes out as a pair of quotes rather than vanishing from the
  // command.
  bool plain = !word.empty();
  for (char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("_./+-,:@%=").find(c) != std::string_view::npos;
    plain = plain && safe;
  }
  // cd would take a leading dash for an option, so "-x" is shown as "./-x".
  const std::string shown = word.starts_with('-') ? "./" + word : word;
  if (plain) return shown;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : shown) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<uint8_t> DefaultSettingsText() {
  std::string text;
  for (const IniSetting& setting : kDefaultSettings)
    text += IniSettingLine(setting.key, setting.value) + "\r\n";
  return {text.begin(), text.end()};
}

// One of the two files the folder needs: false with a failure when something that is no file
// stands in its place.
bool NeedsFile(const std::string& path, bool& needed, InitResult& failure) {
  PathKind kind;
  int64_t size;
  std::string reason;
  if (!KindOfPath(path, kind, size, reason)) {
    failure = Failure(path, reason);
    return false;
  }
  if (kind == PathKind::Folder || kind == PathKind::Other) {
    failure = Failure(path, kind == PathKind::Folder ? "a folder, not a file" : "not a file");
    return false;
  }
  // A file already there is kept whatever its size or contents; neither is looked at.
  needed = kind == PathKind::Missing;
  return true;
}

// The installed zips.db, whole and checked, so that a damaged one is never copied.
bool ReadInstalledZips(const std::string& source, std::vector<uint8_t>& bytes,
                       InitResult& failure) {
  PathKind kind;
  int64_t size;
  std::string reason;
  if (!KindOfPath(source, kind, size, reason)) {
    failure = Failure(source, reason);
    return false;
  }
  if (kind == PathKind::Missing) {
    failure = Failure(source, "the installed ZIP code database is missing (qvl init needs qvl installed with it)");
    return false;
  }
  // The size is tested before the read, so an oversized file is refused without being loaded. What
  // is not a file goes on to ReadWholeFile, whose own reason is reported if it fails.
  if (kind == PathKind::File && size > kZipDatabaseMaxBytes) {
    failure = Failure(source, "the installed ZIP code database is damaged (too large)");
    return false;
  }
  if (!ReadWholeFile(source, static_cast<size_t>(kZipDatabaseMaxBytes), bytes, reason)) {
    failure = Failure(source, reason);
    return false;
  }
  std::string fault;
  if (!CheckZipDatabase(bytes, fault)) {
    failure = Failure(source, "the installed ZIP code database is damaged (" + fault + ")");
    return false;
  }
  return true;
}

std::string Summary(const std::string& folder, bool made_zips, bool made_ini) {
  std::string done;
  if (made_zips && made_ini) done = "made zips.db and qvl.ini";
  else if (made_zips) done = "made zips.db, kept qvl.ini";
  else if (made_ini) done = "made qvl.ini, kept zips.db";
  else done = "kept zips.db and qvl.ini";
  const bool here = folder == "." || folder == "./";
  return done + (here ? " here; start with: qvl"
                      : " in " + folder + "; start with: cd " + ShellWord(folder) + " && qvl");
}

}  // namespace

InitResult InitFolder(const std::string& folder, const std::string& zips_source) {
  const std::string zips_path = InFolder(folder, kZipDatabaseName);
  const std::string ini_path = InFolder(folder, kIniFileName);
  PathKind kind;
  int64_t size;
  std::string reason;
  if (!KindOfPath(folder, kind, size, reason)) return Failure(folder, reason);
  if (kind == PathKind::File || kind == PathKind::Other) return Failure(folder, "not a folder");

  const bool make_folder = kind == PathKind::Missing;
  // A folder yet to be made holds neither file, so both stay needed and NeedsFile is not asked.
  bool need_zips = true, need_ini = true;
  InitResult failure{};
  if (!make_folder && (!NeedsFile(zips_path, need_zips, failure) ||
                       !NeedsFile(ini_path, need_ini, failure)))
    return failure;

  std::vector<uint8_t> zips;
  // Done before the folder is made, so a missing or damaged database ends the run with nothing to
  // undo. When the folder has its own zips.db, the installed one is not read at all.
  if (need_zips && !ReadInstalledZips(zips_source, zips, failure)) return failure;

  if (make_folder && !MakeFolder(folder, reason)) return Failure(folder, reason);
  // Takes back only what this call made, the file first so that it is out of the folder when the
  // folder's turn comes.
  const auto undo = [&](bool made_zips) {
    if (made_zips) RemoveFileQuietly(zips_path);
    if (make_folder) RemoveFolderQuietly(folder);
  };
  if (need_zips && !WriteNewFile(zips_path, zips, reason)) {
    undo(false);
    return Failure(folder, reason);
  }
  if (need_ini && !WriteNewFile(ini_path, DefaultSettingsText(), reason)) {
    // need_zips is true here only when this call has just written zips.db, so one that was there
    // before is not deleted.
    undo(need_zips);
    return Failure(folder, reason);
  }
  return {0, Summary(folder, need_zips, need_ini)};
}

std::string InstalledZipDatabase() {
  const std::string program = ProgramFilePath();
  if (program.empty()) return {};
  // For a program at /usr/bin/qvl, /usr/bin/../share/qvl/zips.db is folded to
  // /usr/share/qvl/zips.db, by its text alone and without following links. An absolute
  // QVL_DATA_FROM_BIN would replace the program's folder altogether.
  const std::filesystem::path data =
      std::filesystem::path(program).parent_path() / QVL_DATA_FROM_BIN / kZipDatabaseName;
  return data.lexically_normal().string();
}

int CheckInitFolder(CommandRequest& request) {
  // No operand at all is fine and means the current folder. An empty one is refused because
  // InFolder would turn it into a path at the root, "/zips.db".
  return !request.operands.empty() && request.operands[0].empty() ? UsageError("the folder's name is empty") : 0;
}

int RunInitCommand(const CommandRequest& request) {
  const std::string source = InstalledZipDatabase();
  if (source.empty()) {
    std::fputs("qvl: init: cannot tell where qvl is installed\n", stderr);
    return 1;
  }
  const InitResult result = InitFolder(request.operands.empty() ? "." : request.operands[0], source);
  std::fprintf(stderr, "%s\n", result.message.c_str());
  return result.exit_code;
}
