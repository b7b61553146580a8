// qvpack: packs a demo into one archive, and lists, tests and extracts
// archives with the player's reader. Run "qvpack --help".
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qvcommon/RARArchive.h"
#include "tools/qvpack/Pack.h"
#include "tools/qvpack/RARWriter.h"

namespace {

// Printed to stdout by --help and to stderr after every usage error, so each misuse message is
// followed by the full synopsis.
const char* const kHelp =
    "usage: qvpack -o ARCHIVE FILE...         pack files as stored entries\n"
    "       qvpack -o ARCHIVE -C DEMODIR      pack every file of a demo folder (not its logs\n"
    "                                         and captures), named as inside the folder\n"
    "       qvpack --list ARCHIVE             list every entry and whether it can be extracted\n"
    "       qvpack --test [--password PW] ARCHIVE\n"
    "                                         extract every entry in memory and check its CRC\n"
    "       qvpack --extract [--password PW] ARCHIVE NAME -o FILE\n"
    "                                         write one entry out\n"
    "       qvpack --help\n"
    "\n"
    "Archives are in the old RAR format of the version-2 generation, as the player\n"
    "reads \"demo.dat\". Names match without regard to case, \"/\" and \"\\\" alike.\n";

// Usage errors exit with status 2, while every failure in the commands themselves exits with 1.
int Usage(const char* pcWhy) {
  std::fprintf(stderr, "qvpack: %s\n%s", pcWhy, kHelp);
  return 2;
}

// Reads the whole file in binary form; an empty file gives empty data and true, and only a failed
// open or a bad stream makes it false.
bool ReadFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  data = s.str();
  return !in.bad();
}

// When stat fails, the entry is dated with the current time instead.
std::time_t Modified(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
}

// Empty when path names something to pack as one entry (or nothing: the read
// says so), else why not. A folder would read as an empty file, and a FIFO
// would block the read.
std::string NotAFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::string();
  if (S_ISDIR(st.st_mode)) return "it is a folder (pack a demo folder with -C " + path + ")";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  return std::string();
}

// Empty when dir is a folder whose files can be listed, else why not.
std::string NotAFolder(const std::string& dir) {
  // Only whether the first listing can start is checked; not_a_directory gets its own message, and
  // any other error gets the system's text.
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (!ec) return std::string();
  return ec == std::errc::not_a_directory ? "it is not a folder" : ec.message();
}

// The run is all-or-nothing: every input is checked, then read into memory and added, and the
// archive is written only once all have succeeded. The first error stops the run with status 1.
int Pack(const std::string& output, const std::string& dir, const std::vector<std::string>& files) {
  std::vector<std::string> names = files;
  if (!dir.empty()) {
    const std::string why = NotAFolder(dir);
    if (!why.empty()) {
      std::fprintf(stderr, "qvpack: cannot pack '%s': %s\n", dir.c_str(), why.c_str());
      return 1;
    }
    // With -C, names are paths relative to dir using "/", with logs, captures, hidden files and
    // output itself left out.
    names = qvpack::DemoFiles(dir, output);
  }
  // Only FILE operands are checked here; main rejects operands together with -C, so with a folder
  // this loop does nothing.
  for (const std::string& name : files) {
    const std::string why = NotAFile(name);
    if (!why.empty()) {
      std::fprintf(stderr, "qvpack: cannot pack '%s': %s\n", name.c_str(), why.c_str());
      return 1;
    }
  }
  // Reached when the demo folder has no file left to pack; this is treated as misuse and exits
  // with 2.
  if (names.empty()) return Usage("nothing to pack");
  qvpack::CRARWriter writer;
  size_t total = 0;
  for (const std::string& name : names) {
    std::string path = dir.empty() ? name : dir + "/" + name, data;
    if (!ReadFile(path, data)) {
      std::fprintf(stderr, "qvpack: cannot read '%s'\n", path.c_str());
      return 1;
    }
    // E.g. the operand "./maps/a.bsp" becomes "maps/a.bsp" through StoredPath and is stored as
    // "maps\a.bsp"; with -C, the folder-relative "maps/a.bsp" gives the same name. Add rejects
    // empty names, names that are too long and data of 4 GiB or more.
    if (!writer.Add(qvpack::ArchiveName(dir.empty() ? qvpack::StoredPath(name) : name), data, Modified(path))) {
      std::fprintf(stderr, "qvpack: %s\n", writer.GetError().c_str());
      return 1;
    }
    // The printed total is the sum of the unpacked sizes, which here equal the archive's data
    // bytes because entries are stored.
    total += data.size();
  }
  // Write replaces output only after the new file is complete, so a failure leaves any earlier
  // archive in place.
  if (!writer.Write(output)) {
    std::fprintf(stderr, "qvpack: %s\n", writer.GetError().c_str());
    return 1;
  }
  std::printf("%s: %zu files, %zu bytes\n", output.c_str(), names.size(), total);
  return 0;
}

// Falls back to a generic message when the reader gives no reason.
bool OpenArchive(qvcommon::CRARArchive& archive, const std::string& path) {
  if (archive.Open(path.c_str())) return true;
  std::fprintf(stderr, "qvpack: '%s': %s\n", path.c_str(),
               archive.GetError().empty() ? "cannot open it" : archive.GetError().c_str());
  return false;
}

int List(const std::string& path) {
  qvcommon::CRARArchive archive;
  if (!OpenArchive(archive, path)) return 1;
  std::printf("%10s %10s %3s %6s %6s %8s  %s\n", "packed", "unpacked", "ver", "method", "flags", "crc", "name");
  qvcommon::SRAREntry e;
  // The loop ends either at the archive's end or at a damaged block; the check after it tells the
  // two apart.
  while (archive.NextEntry(e)) {
    std::string why = qvcommon::CRARArchive::WhyNot(e, true);
    std::string status =
        why.empty() ? (e.IsEncrypted() ? "extractable with its password" : "extractable") : "not extractable: " + why;
    std::printf("%10u %10u %3u   0x%02x 0x%04x %08x  %s  (%s)\n", e.nPackedSize, e.nUnpackedSize, e.nVersion, e.nMethod,
                e.nFlags, e.nCrc, e.strName.c_str(), status.c_str());
  }
  // Rows printed before the damage stay on stdout, but the exit status is 1.
  if (!archive.GetError().empty()) {
    std::fprintf(stderr, "qvpack: '%s': %s\n", path.c_str(), archive.GetError().c_str());
    return 1;
  }
  return 0;
}

int Test(const std::string& path, const char* pcPassword) {
  qvcommon::CRARArchive archive;
  if (!OpenArchive(archive, path)) return 1;
  // A failed entry does not stop the test: every entry is tried, and the status is 1 if any one
  // failed.
  int failed = 0;
  qvcommon::SRAREntry e;
  while (archive.NextEntry(e)) {
    if (e.IsDirectory()) {
      std::printf("skipped  %s (a directory)\n", e.strName.c_str());
      continue;
    }
    // The entry's claimed size is checked against the archive before it is
    // allocated: a damaged header can claim up to 4 GiB.
    std::unique_ptr<uint8_t[]> data;
    if (archive.CanExtract(e, pcPassword))
      data.reset(new (std::nothrow) uint8_t[e.nUnpackedSize ? e.nUnpackedSize : 1]);
    if (data && archive.Extract(e, data.get(), pcPassword)) {
      std::printf("OK       %s\n", e.strName.c_str());
    } else {
      // When the reader reports no error, the failure is taken to be the allocation.
      const std::string why = archive.GetError().empty() ? "it does not fit into memory" : archive.GetError();
      std::printf("FAILED   %s: %s\n", e.strName.c_str(), why.c_str());
      ++failed;
    }
  }
  // An error left after the loop, such as a damaged header, counts as one more failure.
  if (!archive.GetError().empty()) {
    std::printf("FAILED   %s\n", archive.GetError().c_str());
    ++failed;
  }
  return failed ? 1 : 0;
}

int Extract(const std::string& path, const std::string& name, const std::string& output, const char* pcPassword) {
  unsigned char* data = nullptr;
  unsigned size = 0;
  std::string reason;
  // On success the reader hands over a buffer that is released with free below.
  if (!qvcommon::RARExtract(&data, &size, name.c_str(), path.c_str(), pcPassword, &reason)) {
    std::fprintf(stderr, "qvpack: cannot extract '%s' from '%s': %s\n", name.c_str(), path.c_str(),
                 reason.empty() ? "no such archive or entry" : reason.c_str());
    return 1;
  }
  // The entry goes to output plus ".new" and is renamed over output only after a complete write
  // and close, so an existing output survives a failure.
  std::string temp = output + ".new";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f && std::fwrite(data, 1, size, f) == size;
  // fclose runs only when fopen succeeded, and its result counts even if fwrite already failed.
  ok = f && std::fclose(f) == 0 && ok;
  std::free(data);
  if (!ok || std::rename(temp.c_str(), output.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "qvpack: cannot write '%s'\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command, output, dir, password;
  bool havePassword = false;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option given last has no value, so it falls through to the unknown-option branch and is
    // rejected.
    bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--list" || arg == "--test" || arg == "--extract") {
      if (!command.empty()) return Usage("one command at a time");
      command = arg;
    } else if (arg == "-o" && hasValue) {
      // Options may come in any order; a repeated -o, -C or --password keeps the last value.
      output = argv[++i];
    } else if (arg == "-C" && hasValue) {
      dir = argv[++i];
    } else if (arg == "--password" && hasValue) {
      password = argv[++i];
      havePassword = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option or missing value: " + arg).c_str());
    } else {
      operands.push_back(arg);
    }
  }
  // Without --password, an empty string is passed, never a null pointer.
  const char* pcPassword = havePassword ? password.c_str() : "";
  if (command == "--list") {
    if (operands.size() != 1) return Usage("--list takes one archive");
    return List(operands[0]);
  }
  if (command == "--test") {
    if (operands.size() != 1) return Usage("--test takes one archive");
    return Test(operands[0], pcPassword);
  }
  if (command == "--extract") {
    if (operands.size() != 2 || output.empty()) return Usage("--extract takes an archive, a name and -o FILE");
    return Extract(operands[0], operands[1], output, pcPassword);
  }
  if (output.empty()) return Usage("no command and no -o ARCHIVE");
  // Exactly one source is allowed: "-o a.dat -C demo x" gives both and "-o a.dat" gives neither,
  // and each is a usage error.
  if (dir.empty() == operands.empty()) return Usage("pack either FILE... or -C DEMODIR");
  return Pack(output, dir, operands);
}
