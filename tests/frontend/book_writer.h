// Writes small PolyGlot book files for the tests, so they need no book from outside.
#ifndef VARNIC_TESTS_FRONTEND_BOOK_WRITER_H
#define VARNIC_TESTS_FRONTEND_BOOK_WRITER_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bookfile {

const uint64_t StartKey = 0x463B96181691FC9CULL;

struct Entry {
  uint64_t key;
  uint16_t move;
  uint16_t count;
};

// "e2e4", "e1h1" (castling as king takes rook), "e7e8q": origin, destination and the
// book's promotion field (1 knight .. 4 queen).
inline uint16_t code(const std::string& text) {
  int from = (text[0] - 'a') + 8 * (text[1] - '1');
  int to = (text[2] - 'a') + 8 * (text[3] - '1');
  int promo = 0;
  if (text.size() > 4)
    promo = int(std::string("nbrq").find(text[4])) + 1;
  return uint16_t(promo << 12 | from << 6 | to);
}

inline Entry entry(uint64_t key, const std::string& move, uint16_t count) {
  return Entry{ key, code(move), count };
}

inline void put(std::string& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; i--)
    out += char((v >> (8 * i)) & 0xFF);
}

// The file bytes: entries sorted by key (stable, so a key's run keeps its order),
// then extra trailing bytes.
inline std::string bytes(std::vector<Entry> entries, const std::string& tail = "") {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::string out;
  for (const Entry& e : entries) {
    put(out, e.key, 8);
    put(out, e.move, 2);
    put(out, e.count, 2);
    put(out, 0, 4);
  }
  return out + tail;
}

inline void write(const std::string& path, const std::string& data) {
  std::ofstream f(path.c_str(), std::ios::binary | std::ios::trunc);
  f.write(data.data(), std::streamsize(data.size()));
}

// A fresh directory under the system's temporary directory, removed by the destructor.
class TempDir {
public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/varnic-book-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
      path_ = buf.data();
  }
  ~TempDir() {
    if (!path_.empty())
      std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

}  // namespace bookfile

#endif
