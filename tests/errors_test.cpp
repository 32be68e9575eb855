// The error names against the table users read: the README's error table, parsed
// at test time, so a name changed or two names swapped in the program (or in the
// README) fails here.
#include "services/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/files.h"

namespace pxm {
namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Code to name as the README's "Error codes" table gives them: its rows hold two
// code and meaning pairs, a meaning may end in a note in brackets, and a name
// starts in lower case inside the table's sentences.
std::map<int, std::string> ReadmeErrorTable() {
  std::istringstream readme(test::ReadFileBytes(std::string(PIXMORA_SOURCE_DIR) + "/README.md"));
  std::map<int, std::string> table;
  std::string line;
  bool inSection = false;
  while (std::getline(readme, line)) {
    if (line.starts_with("## ")) inSection = line == "## Error codes";
    if (!inSection || !line.starts_with("| ")) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(Trimmed(cell));
    for (std::size_t at = 0; at + 1 < cells.size(); at += 2) {
      if (cells[at].empty() || cells[at].find_first_not_of("0123456789") != std::string::npos) continue;
      std::string name = cells[at + 1].substr(0, cells[at + 1].find(" ("));
      if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
      table[std::stoi(cells[at])] = name;
    }
  }
  return table;
}

TEST(RuntimeError, EveryCodeCarriesTheNameOfTheReadmeTable) {
  const std::map<int, std::string> table = ReadmeErrorTable();
  ASSERT_EQ(table.size(), 19u) << "the README's error table was not found whole";
  for (const auto& [code, name] : table) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ErrorName(code), name);
    EXPECT_EQ(RuntimeError(code).what(), "Fehler " + std::to_string(code) + ": " + name);
  }
  // Every code the program raises is in the table; no other code has a name.
  for (int code = 0; code < 256; ++code) {
    if (table.contains(code)) continue;
    EXPECT_STREQ(ErrorName(code), "Unbekannter Fehler") << code;
  }
  EXPECT_STREQ(ErrorName(4711), "Unbekannter Fehler");
  try {
    RaiseError(kDiskFull);
    ADD_FAILURE() << "RaiseError returned";
  } catch (const RuntimeError& raised) {
    EXPECT_EQ(raised.code(), 61);
    EXPECT_EQ(raised.what(), "Fehler 61: " + table.at(61));
  }
}

// What a user reads when a file call fails: the name, from the README's table.
TEST(RuntimeError, FileSystemFailuresAreNamedAsTheUserSeesThem) {
  const std::map<int, std::string> table = ReadmeErrorTable();
  struct Row {
    int errnoValue;
    const char* shown;
  } rows[] = {
      {ENOENT, "Datei nicht gefunden"},
      {ENOTDIR, "Pfad nicht gefunden"},
      {EACCES, "Zugriff verweigert"},
      {EPERM, "Zugriff verweigert"},
      {EROFS, "Zugriff verweigert"},
      {ENOSPC, "Datenträger voll"},
      {EDQUOT, "Datenträger voll"},
      {EFBIG, "Datenträger voll"},
      {ENAMETOOLONG, "Ungültiger Dateiname"},
      {EINVAL, "Ungültiger Dateiname"},
      {EILSEQ, "Ungültiger Dateiname"},
      {EIO, "Ein-/Ausgabefehler des Geräts"},
      {EXDEV, "Ein-/Ausgabefehler des Geräts"},
      {EMFILE, "Zu viele Dateien"},
      {ENFILE, "Zu viele Dateien"},
      {EISDIR, "Fehler beim Pfad- oder Dateizugriff"},
      {EBUSY, "Fehler beim Pfad- oder Dateizugriff"},
      {ELOOP, "Fehler beim Pfad- oder Dateizugriff"},
      {ENXIO, "Gerät nicht verfügbar"},
      {ENODEV, "Gerät nicht verfügbar"},
      {ENOMEM, "Nicht genügend Speicher"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("errno " + std::to_string(row.errnoValue));
    const int code = ErrorCodeFromErrno(row.errnoValue);
    ASSERT_TRUE(table.contains(code)) << code;
    EXPECT_EQ(table.at(code), row.shown);
  }
}

TEST(RuntimeError, MissingFolderIsPathNotFound) {
  EXPECT_EQ(ErrorCodeForPath(ENOENT, "NOSUCH.PXM"), kFileNotFound);
  EXPECT_EQ(ErrorCodeForPath(ENOENT, "/tmp/NOSUCH.PXM"), kFileNotFound);
  EXPECT_EQ(ErrorCodeForPath(ENOENT, "/tmp/no-such-folder-pxm/NOSUCH.PXM"), kPathNotFound);
  EXPECT_EQ(ErrorCodeForPath(EACCES, "/tmp/no-such-folder-pxm/NOSUCH.PXM"), kPermissionDenied);
}

}  // namespace
}  // namespace pxm
