// The opening book: a PolyGlot file of 16-byte big-endian entries sorted by position
// key, read straight from disk at every probe (nothing is cached), so a book of any
// size costs no memory.
#ifndef VARNIC_FRONTEND_BOOK_H
#define VARNIC_FRONTEND_BOOK_H

#include <cstdint>
#include <fstream>
#include <string>

#include "core/move.h"

class Position;

struct BookEntry {
  uint64_t key;
  uint16_t move;   // bits 0-5 destination, 6-11 origin, 12-14 promotion (1 knight .. 4 queen)
  uint16_t count;  // weight
  uint16_t n;
  uint16_t sum;
};

class Book : private std::ifstream {
public:
  static const int EntrySize = 16;

  Book();
  virtual ~Book();

  // Closes any open file, then opens name. A file that cannot be opened leaves the
  // book closed without a word; one that opens but cannot be positioned or read is
  // reported on standard error and also leaves the book closed.
  void open(const std::string& name);
  void close();

  // The file in use, or "" while no book is open (so a failed open is retried).
  std::string file_name() const;
  int64_t size() const { return bookSize; }

  // A weighted random pick among the position's entries, matched against the legal
  // moves; MOVE_NONE when there is no book, no entry, or the pick is not legal here.
  Move get_move(const Position& pos);

  // Index of the first entry with this key, or size() when there is none.
  int64_t find_key(uint64_t key);

  // Reads entry idx (0 <= idx < size()). A failed read (the file shrank or was cut
  // under us) is reported, closes the book and returns false.
  bool read_entry(BookEntry& e, int64_t idx);

private:
  uint64_t read_integer(int size);

  std::string fileName;
  int64_t bookSize;
};

// The book key of a position, by the PolyGlot rules (not the engine's Zobrist key).
uint64_t book_key(const Position& pos);

// The engine's one book, used by the main thread between searches.
extern Book OpeningBook;

// The front end's probe before a search: (re)opens the file named by "Book File"
// when it is not the one in use, then asks it for a move for pos.
Move book_move(const Position& pos);

#endif
